#include "tests/windows/stack_cleanup.h"

#if defined(__i386__)

// Written in assembly so that nothing between the call and the measurement
// can adjust the stack pointer. The arguments are pushed last first, as both
// conventions pass them; ebx, esi and edi are preserved by the called
// function under both.
extern "C" unsigned KelvoTestArgumentBytesLeft(const void* pFunction, unsigned nArguments, const uint32_t* pArguments);

asm(R"(
    .text
    .globl _KelvoTestArgumentBytesLeft
_KelvoTestArgumentBytesLeft:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %ecx
    movl 16(%ebp), %esi
    movl %esp, %ebx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    movl %ebx, %eax
    subl %esp, %eax
    movl %ebx, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace windows_test {

unsigned ArgumentBytesLeftByCall(const void* pFunction, unsigned nArguments, const uint32_t* pArguments) {
    return KelvoTestArgumentBytesLeft(pFunction, nArguments, pArguments);
}

}  // namespace windows_test

#endif  // defined(__i386__)
