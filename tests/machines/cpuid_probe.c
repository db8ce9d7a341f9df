/* The machine lab's own reading of the processor: CPUID leaf 1, EDX then
   EAX, each as eight upper-case hexadecimal digits, as Kelvo's processor
   identifier shows them ("BFEBFBFF000906E9"). Built static, so the guest
   runs it without a C library; kelvo-id's decoded processor identifier must
   be what it prints. Never installed. */
#include <cpuid.h>
#include <stdio.h>

int main(void) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        fputs("cpuid-probe: the processor has no CPUID leaf 1\n", stderr);
        return 1;
    }
    printf("%08X%08X\n", edx, eax);
    return 0;
}
