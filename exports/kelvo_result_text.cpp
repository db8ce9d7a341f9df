// KelvoResultText: a text for a person for each result of kelvo.h.
#include <iterator>

#include "exports/kelvo.h"

namespace {

// Indexed by the result: KELVO_OK is 0 and the others follow it.
const char* const kResultTexts[] = {
    "the texts were written",                  // KELVO_OK
    "no WMI connection could be opened",       // KELVO_E_NO_CONNECTION
    "a buffer is too small for its text",      // KELVO_E_BUFFER_TOO_SMALL
    "an argument is invalid",                  // KELVO_E_INVALID_ARGUMENT
    "WMI did not answer in time",              // KELVO_E_TIMEOUT
    "memory ran out",                          // KELVO_E_OUT_OF_MEMORY
    "the machine could not be read",           // KELVO_E_QUERY_FAILED
    "the fingerprint could not be hashed",     // KELVO_E_HASH_FAILED
    "the library failed unexpectedly",         // KELVO_E_INTERNAL
    "the text is not a fingerprint",           // KELVO_E_NOT_A_FINGERPRINT
    "the fingerprints were made with different keys",  // KELVO_E_KEY_MISMATCH
};
static_assert(KELVO_OK == 0 && KELVO_E_NO_CONNECTION == 1 && KELVO_E_BUFFER_TOO_SMALL == 2 &&
                  KELVO_E_INVALID_ARGUMENT == 3 && KELVO_E_TIMEOUT == 4 && KELVO_E_OUT_OF_MEMORY == 5 &&
                  KELVO_E_QUERY_FAILED == 6 && KELVO_E_HASH_FAILED == 7 && KELVO_E_INTERNAL == 8 &&
                  KELVO_E_NOT_A_FINGERPRINT == 9 && KELVO_E_KEY_MISMATCH == 10,
              "the table follows the results' values");
static_assert(std::size(kResultTexts) == KELVO_E_KEY_MISMATCH + 1, "a text for every result");

const char kUnknownResult[] = "unknown result";

}  // namespace

const char* KELVO_CALL KelvoResultText(int nResult) {
    if (nResult < 0 || static_cast<unsigned>(nResult) >= std::size(kResultTexts)) return kUnknownResult;
    return kResultTexts[nResult];
}
