/*
 * A C host of Kelvo: the machine's identity through a sized function, with
 * buffers as large as the texts need, and where it comes from (the virtual
 * machine and the container). Build against an installed Kelvo:
 *
 *   cc -std=c99 kelvo_example.c $(pkg-config --cflags --libs kelvo) -o kelvo_example
 *
 * It prints what `kelvo-id --all` prints.
 */
#include <kelvo.h>

#include <stdio.h>
#include <stdlib.h>

/* A sized function says what each text needs when it does not fit; the
   machine may change between two calls (an adapter comes up), so call again
   while it keeps saying so, a few times. */
#define MAX_CALLS 5

static const char* ResultText(int result) {
    switch (result) {
        case KELVO_E_NO_CONNECTION: return "no WMI connection";
        case KELVO_E_BUFFER_TOO_SMALL: return "the identity kept growing";
        case KELVO_E_INVALID_ARGUMENT: return "invalid argument";
        case KELVO_E_TIMEOUT: return "WMI did not answer in time";
        case KELVO_E_OUT_OF_MEMORY: return "out of memory";
        case KELVO_E_QUERY_FAILED: return "a fact of the machine could not be read";
        default: return "unknown result";
    }
}

/* Buffers of the sizes the last call asked for; 0 when memory ran out. */
static int Reallocate(char* texts[3], const KELVO_SIZE sizes[3]) {
    int i;
    for (i = 0; i < 3; ++i) {
        free(texts[i]);
        texts[i] = malloc(sizes[i]);
        if (texts[i] == NULL) return 0;
    }
    return 1;
}

int main(void) {
    /* Null buffers with sizes of 0 ask for the sizes. */
    char* texts[3] = {NULL, NULL, NULL};
    KELVO_SIZE sizes[3] = {0, 0, 0};
    int result = KELVO_E_BUFFER_TOO_SMALL;
    int status = 1;
    int call;
    int i;

    for (call = 0; call < MAX_CALLS; ++call) {
        result = GetHardwareIDAExBuf(texts[0], &sizes[0], texts[1], &sizes[1], texts[2], &sizes[2]);
        if (result != KELVO_E_BUFFER_TOO_SMALL) break;
        /* Each size now holds the bytes its text needs, zero byte included. */
        if (!Reallocate(texts, sizes)) {
            result = KELVO_E_OUT_OF_MEMORY;
            break;
        }
    }

    if (result == KELVO_OK) {
        /* The machine kind's identifiers are short: KELVO_KIND_SIZE holds
           either, so fixed buffers do. */
        char virtualMachine[KELVO_KIND_SIZE], container[KELVO_KIND_SIZE];
        KELVO_SIZE cbVirtualMachine = sizeof virtualMachine, cbContainer = sizeof container;
        unsigned flags = 0;
        /* Each size now holds the length of its text, without the zero byte. */
        printf("MAC: %s\nProcessor ID: %s\nDisk drive ID: %s\n", texts[0], texts[1], texts[2]);
        result = KelvoGetMachineKind(virtualMachine, &cbVirtualMachine, container, &cbContainer, &flags);
        if (result == KELVO_OK) {
            printf("Virtual machine: %s\nContainer: %s\nUser namespace: %s\nSystem call filter: %s\n", virtualMachine,
                   container, (flags & KELVO_KIND_USER_NAMESPACE) ? "yes" : "no",
                   (flags & KELVO_KIND_SYSCALL_FILTER) ? "yes" : "no");
            status = 0;
        }
    }
    if (result != KELVO_OK) {
        fprintf(stderr, "kelvo_example: %s (%d)\n", ResultText(result), result);
    }
    for (i = 0; i < 3; ++i) free(texts[i]);
    return status;
}
