// The stand-in's count of what is alive, its COM objects and its BSTRs, for
// the tests' leak checks (LiveObjectCount, LiveStringCount). Only the test
// build keeps it, and there it is two counters: no lock, no allocation, so
// that an object freed in a destructor, a process that has just forked or
// one that has run out of memory counts it as surely as any other. The
// build that is installed keeps no record at all. Internal to the stand-in.
#pragma once

namespace kelvo_com {

#if defined(KELVO_TEST_SEAM)
void CensusAddObject() noexcept;
void CensusRemoveObject() noexcept;
void CensusAddString() noexcept;
void CensusRemoveString() noexcept;
#else
inline void CensusAddObject() noexcept {}
inline void CensusRemoveObject() noexcept {}
inline void CensusAddString() noexcept {}
inline void CensusRemoveString() noexcept {}
#endif

}  // namespace kelvo_com
