// Tells which calling convention a function really has: calls it with the
// given 32-bit arguments and returns how many bytes of them are still on the
// stack when it returns. The C convention leaves them all for the caller to
// remove; the Windows API convention removes them in the called function.
// x86 only: x64 has one calling convention, in which the caller always
// owns the stack.
#pragma once

#include <cstdint>

namespace windows_test {

#if defined(__i386__)
unsigned ArgumentBytesLeftByCall(const void* pFunction, unsigned nArguments, const uint32_t* pArguments);
#endif

}  // namespace windows_test
