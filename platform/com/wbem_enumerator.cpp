/*
 * Walks a fixed list of query results forward, building class objects only as Next asks for them.
 * The rows do not change after construction; the position and the call count do, and one mutex
 * guards both. Next clears the caller's outputs, then Step numbers the call, asks the provider,
 * checks the arguments and hands out objects from the current position.
 */
#include "platform/com/wbem_enumerator.h"

#include <mutex>

#include "platform/com/platform_call_seam.h"
#include "platform/com/stand_in_object.h"
#include "platform/com/wbem_class_object.h"
#include "platform/com/wbem_kinds.h"

namespace kelvo_com {

namespace {

class CWbemEnumerator final : public CStandInObject<IEnumWbemClassObject> {
public:
    CWbemEnumerator(std::string className, std::vector<WmiObjectData> objects)
        : CStandInObject(kEnumeratorKind, IID_IEnumWbemClassObject),
          m_className(std::move(className)),
          m_objects(std::move(objects)) {}

    HRESULT STDMETHODCALLTYPE Next(LONG lTimeout, ULONG uCount, IWbemClassObject** apObjects,
                                   ULONG* puReturned) override {
        // Cleared before Step runs, so an early return there leaves a count of 0 and null slots
        // without further work.
        if (puReturned != nullptr) *puReturned = 0;
        if (apObjects != nullptr) {
            for (ULONG i = 0; i < uCount; ++i) apObjects[i] = nullptr;
        }
        return GuardStep(WBEM_E_OUT_OF_MEMORY, [&] { return Step(lTimeout, uCount, apObjects, puReturned); });
    }

protected:
    ~CWbemEnumerator() override = default;

private:
    HRESULT Step(LONG lTimeout, ULONG uCount, IWbemClassObject** apObjects, ULONG* puReturned) {
        int call;
        {
            // The lock covers just the numbering and is free again while the provider is asked.
            // The first call is 1, and calls that fail later are counted too.
            std::lock_guard<std::mutex> lock(m_mutex);
            call = ++m_nextCalls;
        }
        HRESULT answer = AskProvider(
            PlatformStep::Next, [&] { return StepArgs{SignedArg(lTimeout), UnsignedArg(uCount)}; }, m_className, call);
        if (FAILED(answer)) return answer;
        if (apObjects == nullptr || puReturned == nullptr || uCount == 0) return WBEM_E_INVALID_PARAMETER;
        if (lTimeout < 0 && lTimeout != WBEM_INFINITE) return WBEM_E_INVALID_PARAMETER;
        if (answer == WBEM_S_TIMEDOUT) {
            // A stalled step: a caller with a timeout gets nothing and stays
            // where it was; one that waits without limit gets its objects.
            if (lTimeout != WBEM_INFINITE) return WBEM_S_TIMEDOUT;
            answer = S_OK;
        }

        // Held from reading the position until it has moved on, so two threads cannot be given the
        // same row.
        std::lock_guard<std::mutex> lock(m_mutex);
        ULONG handed = 0;
        // With 5 rows, m_position 3 and uCount 4, rows 3 and 4 are handed out, the position
        // becomes 5 and the result is WBEM_S_FALSE; the next call hands out 0.
        while (handed < uCount && m_position + handed < m_objects.size()) {
            const size_t position = m_position + handed;
            const HRESULT made = CreateWbemClassObject(m_className, static_cast<int>(position),
                                                       m_objects[position], &apObjects[handed]);
            if (FAILED(made)) {
                // Give back what this call made, so a failure takes nothing
                // and does not move on.
                while (handed > 0) {
                    // The slot that failed is already null, since MakeStandInObject nulls it
                    // first, so only the slots before it hold a reference to release.
                    --handed;
                    apObjects[handed]->Release();
                    apObjects[handed] = nullptr;
                }
                return made;
            }
            ++handed;
        }
        m_position += handed;
        *puReturned = handed;
        return StepResult(answer, handed == uCount ? WBEM_S_NO_ERROR : WBEM_S_FALSE);
    }

    const std::string m_className;
    const std::vector<WmiObjectData> m_objects;
    std::mutex m_mutex;
    size_t m_position = 0;
    int m_nextCalls = 0;
};

}  // namespace

HRESULT CreateWbemEnumerator(const std::string& className, std::vector<WmiObjectData> objects,
                             IEnumWbemClassObject** ppEnum) {
    return MakeStandInObject<CWbemEnumerator>(WBEM_E_OUT_OF_MEMORY, ppEnum, className, std::move(objects));
}

}  // namespace kelvo_com
