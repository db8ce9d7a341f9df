// The kinds of the stand-in's objects, as reference events and the census
// name them. Internal to the stand-in.
#pragma once

namespace kelvo_com {

inline constexpr const char kLocatorKind[] = "IWbemLocator";
inline constexpr const char kServicesKind[] = "IWbemServices";
inline constexpr const char kEnumeratorKind[] = "IEnumWbemClassObject";
inline constexpr const char kClassObjectKind[] = "IWbemClassObject";

}  // namespace kelvo_com
