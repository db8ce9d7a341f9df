/*
 * Presents one row of a query's results as a COM object whose properties are read by name.
 * CreateWbemClassObject builds the object around a copy of the row, its class name and its
 * position, all kept in const members. Get runs Step inside GuardStep; Step asks the provider
 * first, then checks the arguments, looks the property up and converts it to a VARIANT, a CIM type
 * and a flavour.
 */
#include "platform/com/wbem_class_object.h"


#include "platform/com/platform_call_seam.h"
#include "platform/com/stand_in_object.h"
#include "platform/com/wbem_kinds.h"

namespace kelvo_com {

namespace {

// A null value carries VT_NULL and no other type, so it falls to the default and reports
// CIM_EMPTY.
CIMTYPE CimTypeOf(const WmiValue& value) {
    switch (value.type) {
        case VT_BSTR:
            return CIM_STRING;
        case VT_BOOL:
            return CIM_BOOLEAN;
        case VT_I4:
            return CIM_SINT32;
        case VT_UI1:
            return CIM_UINT8;
        default:
            return CIM_EMPTY;
    }
}

// The VARIANT of a value; false when a string cannot be allocated or the
// provider gave a type WMI does not hand out.
bool MakeVariant(const WmiValue& value, VARIANT* out) {
    VariantInit(out);
    switch (value.type) {
        case VT_NULL:
            out->vt = VT_NULL;
            return true;
        case VT_BSTR:
            out->bstrVal = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
            // vt is still VT_EMPTY from VariantInit, so a failed allocation leaves a VARIANT that
            // owns nothing. An empty string is no failure: it gives a non-null BSTR of length 0.
            if (out->bstrVal == nullptr) return false;
            out->vt = VT_BSTR;
            return true;
        case VT_BOOL:
            out->vt = VT_BOOL;
            out->boolVal = value.flag ? VARIANT_TRUE : VARIANT_FALSE;
            return true;
        case VT_I4:
            out->vt = VT_I4;
            out->lVal = value.number;
            return true;
        case VT_UI1:
            out->vt = VT_UI1;
            // The cast keeps the low 8 bits: 255 stays 255, but 300 would become 44.
            out->bVal = static_cast<BYTE>(value.number);
            return true;
        default:
            return false;
    }
}

class CWbemClassObject final : public CStandInObject<IWbemClassObject> {
public:
    CWbemClassObject(const std::string& className, int position, const WmiObjectData& data)
        : CStandInObject(kClassObjectKind, IID_IWbemClassObject),
          m_className(className),
          m_position(position),
          m_data(data) {}

    HRESULT STDMETHODCALLTYPE Get(LPCWSTR wszName, LONG lFlags, VARIANT* pVal, CIMTYPE* pType,
                                  LONG* plFlavor) override {
        return GuardStep(WBEM_E_OUT_OF_MEMORY, [&] { return Step(wszName, lFlags, pVal, pType, plFlavor); });
    }

protected:
    ~CWbemClassObject() override = default;

private:
    HRESULT Step(LPCWSTR wszName, LONG lFlags, VARIANT* pVal, CIMTYPE* pType, LONG* plFlavor) {
        const HRESULT answer = AskProvider(
            PlatformStep::Get, [&] { return StepArgs{TextArg(wszName), HexArg(static_cast<uint32_t>(lFlags))}; },
            m_className, m_position);
        // The provider's failure comes before the argument checks, so it wins over
        // WBEM_E_INVALID_PARAMETER when both apply.
        if (FAILED(answer)) return answer;
        if (wszName == nullptr || lFlags != 0) return WBEM_E_INVALID_PARAMETER;
        const WmiValue* value = m_data.Find(wszName);
        if (value == nullptr) return WBEM_E_NOT_FOUND;
        if (pVal != nullptr) {
            // Built in a local so that a failed conversion leaves the caller's VARIANT alone. The
            // plain copy afterwards hands over any BSTR, so the local must not be cleared.
            VARIANT made;
            if (!MakeVariant(*value, &made)) {
                return value->type == VT_BSTR ? WBEM_E_OUT_OF_MEMORY : WBEM_E_FAILED;
            }
            *pVal = made;
        }
        if (pType != nullptr) *pType = CimTypeOf(*value);
        // An instance's properties come from its class's definition.
        if (plFlavor != nullptr) *plFlavor = WBEM_FLAVOR_ORIGIN_PROPAGATED;
        return StepResult(answer, WBEM_S_NO_ERROR);
    }

    const std::string m_className;
    const int m_position;
    const WmiObjectData m_data;
};

}  // namespace

HRESULT CreateWbemClassObject(const std::string& className, int position, const WmiObjectData& data,
                              IWbemClassObject** ppObject) {
    return MakeStandInObject<CWbemClassObject>(WBEM_E_OUT_OF_MEMORY, ppObject, className, position, data);
}

}  // namespace kelvo_com
