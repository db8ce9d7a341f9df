/*
 * Makes the C runtime's allocator fail from a chosen allocation on, in every
 * library of the process: malloc, calloc, realloc and the aligned forms give
 * null with ENOMEM, and operator new, which takes its memory from malloc,
 * throws std::bad_alloc. A shared library of the tests that replaces
 * glibc's allocator functions by interposition: linked first into a test
 * program, or put before everything else with LD_PRELOAD.
 *
 * Programs started with the library preloaded and the variable
 * KELVO_TEST_FAIL_ALLOCATIONS_FROM=<n> set fail from the n-th allocation
 * counted from the start of main on (what the C runtime and the C++ library
 * allocate for themselves before main is not counted); 0 counts without
 * failing. With KELVO_TEST_SECRET_TO_WATCH=<text> set, every block given
 * back (free, and realloc's old block) is searched for the text. With
 * KELVO_TEST_ALLOCATIONS_REPORT_FD=<fd> also set, the number of allocations
 * counted and the number of blocks that went back holding the secret are
 * written to that descriptor, in decimal, as the program ends.
 *
 * Allocations of all threads are counted together: it is for the one
 * thread of a fresh child process.
 */
#ifndef KELVO_TEST_FAILING_MALLOC_H
#define KELVO_TEST_FAILING_MALLOC_H

#ifdef __cplusplus
extern "C" {
#endif

/* From now on every allocation from the n-th (counted from 1) fails; 0
   counts without failing. */
void KelvoTestFailAllocationsFrom(long n);

/* Allocations asked for since the last KelvoTestFailAllocationsFrom. */
long KelvoTestAllocationsCounted(void);

#ifdef __cplusplus
}
#endif

#endif
