// KelvoVersion: the version the library was built as, from the project's
// one version (kelvo/version.h, written by CMake).
#include "exports/kelvo.h"

const char* KELVO_CALL KelvoVersion(void) { return KELVO_VERSION_STRING; }
