// The reference counting every stand-in object shares: a real count, freed on
// the last Release, each change reported to the current provider, and the
// object counted by the census while it lives (in the test build). Internal
// to the stand-in.
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "platform/com/com_types.h"
#include "platform/com/object_census.h"
#include "platform/com/wbem_kinds.h"
#include "platform/com/wmi_provider.h"

namespace kelvo_com {

// Tells the current provider; a provider that runs out of memory while it
// takes note does not stop the change, which has already happened.
void ReportReference(const IUnknown* object, const char* kind, int delta, ULONG countAfter) noexcept;

// Interface is the one interface the object implements besides IUnknown;
// kind names it in reference events. A proxy (IsProxyKind) also answers
// kIidStandInProxy, with the same object.
template <typename Interface>
class CStandInObject : public Interface {
public:
    CStandInObject(const CStandInObject&) = delete;
    CStandInObject& operator=(const CStandInObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) return E_POINTER;
        if (riid == kIidStandInProxy && m_proxy) {
            // The marker adds nothing to IUnknown, so IUnknown's table serves it.
            AddRef();
            *ppvObject = static_cast<IUnknown*>(this);
            return S_OK;
        }
        if (!Supports(riid, m_iid)) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *ppvObject = static_cast<Interface*>(this);
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override {
        const ULONG after = m_count.fetch_add(1) + 1;
        ReportReference(Identity(), m_kind, +1, after);
        return after;
    }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG after = m_count.fetch_sub(1) - 1;
        ReportReference(Identity(), m_kind, -1, after);
        if (after == 0) delete this;
        return after;
    }

    // Whether an object of the interface `own` answers QueryInterface for riid.
    static bool Supports(REFIID riid, REFIID own) { return riid == IID_IUnknown || riid == own; }

    // Reports the creator's reference of the fully built object. Only
    // MakeStandInObject calls it; it cannot fail.
    void Announce() noexcept { ReportReference(Identity(), m_kind, +1, 1); }

protected:
    // Born with the one reference its creator hands out.
    CStandInObject(const char* kind, REFIID iid) : m_kind(kind), m_iid(iid), m_proxy(IsProxyKind(kind)) {
        CensusAddObject();
    }
    virtual ~CStandInObject() { CensusRemoveObject(); }

private:
    const IUnknown* Identity() const { return static_cast<const IUnknown*>(this); }

    std::atomic<ULONG> m_count{1};
    const char* m_kind;
    const IID& m_iid;
    const bool m_proxy;
};

// Builds a stand-in object and hands out its one reference; outOfMemory when
// memory runs out on the way, with nothing left behind or reported.
template <typename Object, typename Out, typename... Args>
HRESULT MakeStandInObject(HRESULT outOfMemory, Out** out, Args&&... args) {
    *out = nullptr;
    Object* object = nullptr;
    try {
        object = new Object(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    }
    object->Announce();
    *out = object;
    return S_OK;
}

}  // namespace kelvo_com
