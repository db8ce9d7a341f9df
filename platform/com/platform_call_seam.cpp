/*
 * Writes the arguments of a platform step as text and passes them, with the step, class name and
 * index, to a provider's OnCall, whose result goes back unchanged. A null string is written as
 * "null", just like a string holding that word. The helpers keep no state, but building strings
 * can throw, so callers run them inside a guard such as GuardStep.
 */
#include "platform/com/platform_call_seam.h"

#include <cstdio>
#include <utility>

#include "platform/com/ole_automation.h"
#include "platform/com/utf_text.h"

namespace kelvo_com {

HRESULT AskProviderWith(WmiProvider& provider, PlatformStep step, StepArgs args, const std::string& className,
                        int index) {
    PlatformCall call;
    call.step = step;
    call.args = std::move(args);
    call.className = className;
    call.index = index;
    return provider.OnCall(call);
}

std::string PointerArg(const void* pointer) { return pointer == nullptr ? "null" : "set"; }

std::string TextArg(const OLECHAR* text) {
    if (text == nullptr) return "null";
    // Stops at the first zero character, whereas BstrArg keeps zeros inside the text.
    return Utf16ToUtf8(std::u16string_view(text));
}

std::string BstrArg(const OLECHAR* bstr) {
    if (bstr == nullptr) return "null";
    return Utf16ToUtf8(BstrView(bstr));
}

std::string HexArg(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string UnsignedArg(uint32_t value) { return std::to_string(value); }

std::string SignedArg(int32_t value) { return std::to_string(value); }

std::string GuidArg(const GUID& guid) {
    // Braces, hyphens and 32 hex digits make 38 characters, plus the terminating zero.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

std::u16string_view BstrView(const OLECHAR* bstr) {
    if (bstr == nullptr) return std::u16string_view();
    // The length comes from the prefix before the text, so the pointer must be a real BSTR; the
    // view is valid only while that BSTR lives.
    return std::u16string_view(bstr, SysStringLen(const_cast<BSTR>(bstr)));
}

}  // namespace kelvo_com
