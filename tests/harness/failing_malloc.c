#define _GNU_SOURCE
#include "tests/harness/failing_malloc.h"

#include <dlfcn.h>
#include <malloc.h>
#include <errno.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* glibc's own allocator, under the names it keeps for those who replace it. */
extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void* block);

static atomic_long g_failFrom;
static atomic_long g_counted;
static atomic_int g_counting;

void KelvoTestFailAllocationsFrom(long n) {
    atomic_store(&g_failFrom, n);
    atomic_store(&g_counted, 0);
    atomic_store(&g_counting, 1);
}

long KelvoTestAllocationsCounted(void) { return atomic_load(&g_counted); }

/* Counts one allocation; whether it is to fail. */
static int Refused(void) {
    if (!atomic_load(&g_counting)) return 0;
    const long n = atomic_fetch_add(&g_counted, 1) + 1;
    const long from = atomic_load(&g_failFrom);
    if (from == 0 || n < from) return 0;
    errno = ENOMEM;
    return 1;
}

void* malloc(size_t size) { return Refused() ? NULL : __libc_malloc(size); }

void* calloc(size_t count, size_t size) { return Refused() ? NULL : __libc_calloc(count, size); }

/* The secret to look for in every block given back, and how many blocks
   held it as they went. */
static const char* g_secret;
static size_t g_secretLength;
static atomic_long g_secretsGivenBack;

static void LookForSecret(void* block) {
    if (block == NULL || g_secretLength == 0) return;
    if (memmem(block, malloc_usable_size(block), g_secret, g_secretLength) != NULL) {
        atomic_fetch_add(&g_secretsGivenBack, 1);
    }
}

void* realloc(void* block, size_t size) {
    /* realloc(block, 0) frees, and realloc(NULL, size) allocates. A block
       realloc moves goes back as it was. */
    LookForSecret(block);
    if (block != NULL && size == 0) return __libc_realloc(block, 0);
    return Refused() ? NULL : __libc_realloc(block, size);
}

void free(void* block) {
    LookForSecret(block);
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) { return Refused() ? NULL : __libc_memalign(alignment, size); }

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** block, size_t alignment, size_t size) {
    if (Refused()) return ENOMEM;
    void* made = __libc_memalign(alignment, size);
    if (made == NULL) return ENOMEM;
    *block = made;
    return 0;
}

/* Arms the failure the environment asks for as main starts. */
typedef int (*MainFunction)(int, char**, char**);
typedef int (*StartMainFunction)(MainFunction, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);

static MainFunction g_main;

static int ArmedMain(int argc, char** argv, char** envp) {
    const char* secret = getenv("KELVO_TEST_SECRET_TO_WATCH");
    if (secret != NULL) {
        g_secret = secret;
        g_secretLength = strlen(secret);
    }
    const char* from = getenv("KELVO_TEST_FAIL_ALLOCATIONS_FROM");
    if (from != NULL) KelvoTestFailAllocationsFrom(strtol(from, NULL, 10));
    return g_main(argc, argv, envp);
}

int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtld_fini)(void), void* stack_end) {
    const StartMainFunction start = (StartMainFunction)dlsym(RTLD_NEXT, "__libc_start_main");
    g_main = main;
    return start(ArmedMain, argc, argv, init, fini, rtld_fini, stack_end);
}

/* Tells the count, when the environment names a descriptor for it, as the
   program ends. */
__attribute__((destructor)) static void ReportCount(void) {
    const char* fd = getenv("KELVO_TEST_ALLOCATIONS_REPORT_FD");
    if (fd == NULL || !atomic_load(&g_counting)) return;
    char text[64];
    const int length = snprintf(text, sizeof text, "%ld %ld", KelvoTestAllocationsCounted(),
                                atomic_load(&g_secretsGivenBack));
    if (length > 0 && write((int)strtol(fd, NULL, 10), text, (size_t)length) < 0) return;
}
