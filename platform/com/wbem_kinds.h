// The kinds of the stand-in's objects, as reference events name them, and
// how CoSetProxyBlanket tells the proxies among them. Internal to the
// stand-in.
#pragma once

#include "platform/com/com_types.h"

namespace kelvo_com {

inline constexpr const char kLocatorKind[] = "IWbemLocator";
inline constexpr const char kServicesKind[] = "IWbemServices";
inline constexpr const char kEnumeratorKind[] = "IEnumWbemClassObject";
inline constexpr const char kClassObjectKind[] = "IWbemClassObject";

// The interface that only the stand-in's proxies answer: the objects that
// stand for the WMI service (services and enumerators), not the locator or
// the class objects, which live in the caller's process. COM's own
// CoSetProxyBlanket asks the object for IClientSecurity; the stand-in asks
// for this one, which adds nothing to IUnknown and whose identifier is the
// stand-in's own, so no object of a host's answers it.
inline constexpr IID kIidStandInProxy = {
    0x90061C31, 0x477D, 0x4DC3, {0xAB, 0xE0, 0x63, 0x0C, 0xAE, 0xF3, 0xDB, 0xC2}};

// Whether the objects of a kind are proxies.
bool IsProxyKind(const char* kind);

}  // namespace kelvo_com
