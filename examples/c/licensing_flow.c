/*
 * How a licensing host keeps the fingerprint of the machine it is bound to.
 *
 *   licensing_flow KEY_FILE RECORD_FILE
 *
 * KEY_FILE holds the application's key: 16 to 1,024 bytes of any value,
 * made once from a random source (head -c 32 /dev/urandom > key) and kept
 * as the application keeps its other secrets. Every byte of the file is the
 * key, a line feed included.
 *
 * RECORD_FILE holds the fingerprint stored at activation. Without it the
 * run is the activation: it stores the current fingerprint. With it, the
 * run compares the stored text with the current one:
 *
 *   same          the current text is stored in place of the old one, so
 *                 that changes (an adapter replaced, then the disk) do not
 *                 add up until one comparison fails;
 *   unsure        a part still matches, but not enough: confirm another way
 *                 (the licensing server, the user), then store the current
 *                 text. This example only says so; the record stays;
 *   other         another machine: refuse, or activate anew;
 *   key mismatch  the record was made with another key: the application's
 *                 key changed, which is a fault of the application, not
 *                 another machine.
 *
 * Exit status: 0 activated, or the same machine; 2 unsure; 3 another
 * machine; 4 the key changed; 5 the record is no fingerprint (damaged);
 * 1 anything else (the key, the files, the machine could not be read).
 *
 * Build against an installed Kelvo:
 *
 *   cc -std=c99 licensing_flow.c $(pkg-config --cflags --libs kelvo) -o licensing_flow
 */
#include <kelvo.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#endif

enum {
    FLOW_SAME = 0,
    FLOW_FAILED = 1,
    FLOW_UNSURE = 2,
    FLOW_OTHER = 3,
    FLOW_KEY_CHANGED = 4,
    FLOW_DAMAGED = 5
};

/* A record longer than this is no fingerprint a machine gives. */
#define MAX_RECORD_BYTES (1024L * 1024L)

/* Writes over a block that held a secret; the volatile store is one the
   compiler may not leave out. */
static void Forget(char* block, size_t cb) {
    volatile char* byte = block;
    while (cb > 0) byte[--cb] = 0;
}

/* The whole file into a new zero-terminated block, at most cbMost bytes;
   NULL when it cannot be opened (*pbMissing says whether it is not there),
   read or held, or is longer. */
static char* ReadFile(const char* path, long cbMost, size_t* pcb, int* pbMissing) {
    FILE* file;
    char* text;
    size_t cb;
    errno = 0;
    file = fopen(path, "rb");
    *pbMissing = file == NULL && errno == ENOENT;
    if (file == NULL) return NULL;
    text = malloc((size_t)cbMost + 1);
    cb = text == NULL ? 0 : fread(text, 1, (size_t)cbMost + 1, file);
    if (text == NULL || ferror(file) || cb > (size_t)cbMost) {
        fclose(file);
        if (text != NULL) Forget(text, cb);
        free(text);
        return NULL;
    }
    fclose(file);
    text[cb] = '\0';
    *pcb = cb;
    return text;
}

/* The text into path, whole or not at all: written beside it, then put in
   its place. 1 when stored. */
static int StoreRecord(const char* path, const char* text) {
    char* temporary = malloc(strlen(path) + 5);
    FILE* file;
    int bStored = 0;
    if (temporary == NULL) return 0;
    strcpy(temporary, path);
    strcat(temporary, ".new");
    file = fopen(temporary, "wb");
    if (file != NULL) {
        const size_t cb = strlen(text);
        const int bWritten = fwrite(text, 1, cb, file) == cb;
        if (fclose(file) == 0 && bWritten) {
#if defined(_WIN32)
            bStored = MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
            bStored = rename(temporary, path) == 0;
#endif
        }
        if (!bStored) remove(temporary);
    }
    free(temporary);
    return bStored;
}

/* This machine's fingerprint in a new block, or NULL with *pResult saying
   why. The machine may change between two calls (an adapter comes up), so
   ask again while the text keeps growing, a few times. */
static char* CurrentFingerprint(const void* pKey, KELVO_SIZE cbKey, int* pResult) {
    char* text = NULL;
    KELVO_SIZE cbText = 0;
    int call;
    *pResult = KELVO_E_BUFFER_TOO_SMALL;
    for (call = 0; call < 5; ++call) {
        *pResult = KelvoGetFingerprint(pKey, cbKey, text, &cbText);
        if (*pResult != KELVO_E_BUFFER_TOO_SMALL) break;
        free(text);
        text = malloc(cbText);
        if (text == NULL) {
            *pResult = KELVO_E_OUT_OF_MEMORY;
            break;
        }
    }
    if (*pResult == KELVO_OK) return text;
    free(text);
    return NULL;
}

/* The flow itself: an exit status above. */
int RunLicensingFlow(const char* keyPath, const char* recordPath) {
    size_t cbKey = 0, cbRecord = 0;
    int bMissing = 0, result = KELVO_OK, status = FLOW_FAILED;
    char* key = ReadFile(keyPath, KELVO_FINGERPRINT_KEY_MAX, &cbKey, &bMissing);
    char* current = NULL;
    char* stored = NULL;
    unsigned fPresent = 0, fMatched = 0;
    int verdict = KELVO_VERDICT_OTHER;

    if (key == NULL || cbKey < KELVO_FINGERPRINT_KEY_MIN) {
        fprintf(stderr, "licensing_flow: %s must hold %d to %d bytes of key\n", keyPath, KELVO_FINGERPRINT_KEY_MIN,
                KELVO_FINGERPRINT_KEY_MAX);
        goto done;
    }
    current = CurrentFingerprint(key, (KELVO_SIZE)cbKey, &result);
    if (current == NULL) {
        fprintf(stderr, "licensing_flow: no fingerprint: %s\n", KelvoResultText(result));
        goto done;
    }

    stored = ReadFile(recordPath, MAX_RECORD_BYTES, &cbRecord, &bMissing);
    if (stored == NULL && bMissing) {
        /* The activation. */
        if (StoreRecord(recordPath, current)) {
            printf("activated: the fingerprint is stored in %s\n", recordPath);
            status = FLOW_SAME;
        } else {
            fprintf(stderr, "licensing_flow: %s could not be written\n", recordPath);
        }
        goto done;
    }
    if (stored == NULL || strlen(stored) != cbRecord) {
        fprintf(stderr, "licensing_flow: %s could not be read as a fingerprint\n", recordPath);
        status = stored == NULL ? FLOW_FAILED : FLOW_DAMAGED;
        goto done;
    }

    result = KelvoCompareFingerprints(stored, current, &fPresent, &fMatched, &verdict);
    if (result == KELVO_E_KEY_MISMATCH) {
        fprintf(stderr, "licensing_flow: %s was made with another key: the application's key changed\n", recordPath);
        status = FLOW_KEY_CHANGED;
    } else if (result == KELVO_E_NOT_A_FINGERPRINT) {
        fprintf(stderr, "licensing_flow: %s is no fingerprint: the record is damaged\n", recordPath);
        status = FLOW_DAMAGED;
    } else if (result != KELVO_OK) {
        fprintf(stderr, "licensing_flow: no comparison: %s\n", KelvoResultText(result));
    } else if (verdict == KELVO_VERDICT_SAME) {
        /* Store the current text, so that the next change is weighed
           against this machine as it is now. */
        if (StoreRecord(recordPath, current)) {
            printf("the same machine (parts present 0x%02x, matched 0x%02x): the record is brought up to date\n",
                   fPresent, fMatched);
            status = FLOW_SAME;
        } else {
            fprintf(stderr, "licensing_flow: %s could not be written\n", recordPath);
        }
    } else if (verdict == KELVO_VERDICT_UNSURE) {
        printf("unsure (parts present 0x%02x, matched 0x%02x): confirm with the licensing server, then store\n",
               fPresent, fMatched);
        status = FLOW_UNSURE;
    } else {
        printf("another machine (parts present 0x%02x, matched 0x%02x): refuse, or activate anew\n", fPresent,
               fMatched);
        status = FLOW_OTHER;
    }

done:
    /* The key is a secret: write over it before the block goes back. */
    if (key != NULL) Forget(key, cbKey);
    free(key);
    free(current);
    free(stored);
    return status;
}

#if !defined(LICENSING_FLOW_NO_MAIN)
int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: licensing_flow KEY_FILE RECORD_FILE\n");
        return FLOW_FAILED;
    }
    return RunLicensingFlow(argv[1], argv[2]);
}
#endif
