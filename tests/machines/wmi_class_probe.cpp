// The machine lab's look at WMI through the stand-in's own COM interface, as
// a host would make it: CoInitializeEx, the locator, ConnectServer to
// root\cimv2, "select * from <class>", and IWbemClassObject::Get of each
// property named. kelvo-id prints only the identity texts; the lab checks
// properties besides them (Win32_DiskDrive's SerialNumber and bus, the
// firmware's strings and UUID) against what the guest's kernel shows.
//
//   wmi-class-probe CLASS PROPERTY...
//
// Prints one JSON array on stdout, an object per WMI object in WMI's order,
// each with the named properties: a string, true or false, a number, or null
// for VT_NULL; a property Get refuses is left out of its object. Exits 0 when
// the query ran, 1 when a COM or WMI step failed (the step and its HRESULT
// on stderr), 2 for a bad command line. Built by the lab against the
// installed libkelvocom.so, never installed.
#include <cstdio>
#include <string>

#include "platform/wmi_platform.h"

namespace {

std::u16string Utf16(const char* text) {
    std::u16string wide;
    for (; *text != '\0'; ++text) wide.push_back(static_cast<unsigned char>(*text));
    return wide;
}

// UTF-16 as a JSON string: ASCII as it is, every other unit escaped, so the
// lab sees each unit the provider handed over.
std::string JsonText(const char16_t* text) {
    std::string json = "\"";
    for (; text != nullptr && *text != 0; ++text) {
        char16_t unit = *text;
        if (unit == u'"' || unit == u'\\') {
            json.push_back('\\');
            json.push_back(static_cast<char>(unit));
        } else if (unit >= 0x20 && unit < 0x7f) {
            json.push_back(static_cast<char>(unit));
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
            json += escape;
        }
    }
    return json + "\"";
}

std::string JsonValue(const VARIANT& value) {
    switch (value.vt) {
        case VT_NULL: return "null";
        case VT_BSTR: return JsonText(value.bstrVal);
        case VT_BOOL: return value.boolVal == VARIANT_FALSE ? "false" : "true";
        case VT_I4: return std::to_string(value.lVal);
        case VT_UI1: return std::to_string(value.bVal);
        default: return "\"(VARIANT type " + std::to_string(value.vt) + ")\"";
    }
}

int Failed(const char* step, HRESULT result) {
    std::fprintf(stderr, "wmi-class-probe: %s failed: 0x%08X\n", step, static_cast<unsigned>(result));
    return 1;
}

int Probe(int count, char** names) {
    IWbemLocator* locator = nullptr;
    HRESULT result = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                      reinterpret_cast<LPVOID*>(&locator));
    if (FAILED(result)) return Failed("CoCreateInstance", result);
    BSTR space = SysAllocString(u"root\\cimv2");
    IWbemServices* services = nullptr;
    result = locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
    SysFreeString(space);
    locator->Release();
    if (FAILED(result)) return Failed("ConnectServer", result);

    BSTR language = SysAllocString(u"WQL");
    BSTR query = SysAllocString((u"select * from " + Utf16(names[0])).c_str());
    IEnumWbemClassObject* objects = nullptr;
    result = services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                 &objects);
    SysFreeString(query);
    SysFreeString(language);
    services->Release();
    if (FAILED(result)) return Failed("ExecQuery", result);

    std::string json = "[";
    for (bool first = true;; first = false) {
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        result = objects->Next(WBEM_INFINITE, 1, &object, &returned);
        if (FAILED(result)) {
            objects->Release();
            return Failed("IEnumWbemClassObject::Next", result);
        }
        if (returned == 0) break;
        json += first ? "\n {" : ",\n {";
        bool firstProperty = true;
        for (int i = 1; i < count; ++i) {
            VARIANT value;
            VariantInit(&value);
            std::u16string name = Utf16(names[i]);
            result = object->Get(name.c_str(), 0, &value, nullptr, nullptr);
            if (FAILED(result)) {
                std::fprintf(stderr, "wmi-class-probe: Get(%s) failed: 0x%08X\n", names[i],
                             static_cast<unsigned>(result));
                continue;
            }
            json += std::string(firstProperty ? "" : ", ") + "\"" + names[i] + "\": " + JsonValue(value);
            firstProperty = false;
            VariantClear(&value);
        }
        json += "}";
        object->Release();
    }
    objects->Release();
    std::printf("%s\n]\n", json.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wmi-class-probe CLASS PROPERTY...\n");
        return 2;
    }
    HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(result)) return Failed("CoInitializeEx", result);
    int status = Probe(argc - 1, argv + 1);
    CoUninitialize();
    return status;
}
