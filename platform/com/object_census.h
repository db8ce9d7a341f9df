// The stand-in's record of what is alive: its COM objects, by identity and
// kind, and the number of BSTRs. Leak checks read the counts; CoSetProxyBlanket
// asks what kind of object it was given. Internal to the stand-in.
#pragma once

#include "platform/com/com_types.h"

namespace kelvo_com {

void CensusAddObject(const IUnknown* object, const char* kind);
void CensusRemoveObject(const IUnknown* object);
// The kind of a live stand-in object, null for anything else.
const char* CensusKindOf(const IUnknown* object);

void CensusAddString();
void CensusRemoveString();

}  // namespace kelvo_com
