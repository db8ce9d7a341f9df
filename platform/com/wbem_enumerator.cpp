#include "platform/com/wbem_enumerator.h"

#include <chrono>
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
    CWbemEnumerator(std::string className, PendingReading reading)
        : CStandInObject(kEnumeratorKind, IID_IEnumWbemClassObject),
          m_className(std::move(className)),
          m_reading(std::move(reading)) {}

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

        std::lock_guard<std::mutex> lock(m_mutex);
        const HRESULT read = ReadPendingLocked(lTimeout);
        if (read != S_OK) return read;
        ULONG handed = 0;
        while (handed < uCount && m_position + handed < m_objects.size()) {
            const size_t position = m_position + handed;
            const HRESULT made = CreateWbemClassObject(m_className, static_cast<int>(position),
                                                       m_objects[position], &apObjects[handed]);
            if (FAILED(made)) {
                // Give back what this call made, so a failure takes nothing
                // and does not move on.
                while (handed > 0) {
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

    // The objects, read now where the query is still pending: S_OK, the
    // reading's failure, or WBEM_S_TIMEDOUT when it ran out of the call's
    // time.
    HRESULT ReadPendingLocked(LONG lTimeout) {
        if (FAILED(m_readingFailure)) return m_readingFailure;
        if (!m_reading) return S_OK;
        ReadingDeadline deadline;
        if (lTimeout != WBEM_INFINITE) {
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lTimeout);
        }
        std::vector<WmiObjectData> objects;
        const HRESULT read = m_reading(deadline, &objects);
        if (read == WBEM_S_TIMEDOUT) return WBEM_S_TIMEDOUT;
        m_reading = nullptr;
        if (FAILED(read)) {
            m_readingFailure = read;
            return read;
        }
        m_objects = std::move(objects);
        return S_OK;
    }

    const std::string m_className;
    std::vector<WmiObjectData> m_objects;
    PendingReading m_reading;  // until the first Next has read
    HRESULT m_readingFailure = S_OK;
    std::mutex m_mutex;
    size_t m_position = 0;
    int m_nextCalls = 0;
};

}  // namespace

HRESULT CreatePendingWbemEnumerator(const std::string& className, PendingReading reading,
                                    IEnumWbemClassObject** ppEnum) {
    return MakeStandInObject<CWbemEnumerator>(WBEM_E_OUT_OF_MEMORY, ppEnum, className, std::move(reading));
}

HRESULT CreateWbemEnumerator(const std::string& className, std::vector<WmiObjectData> objects,
                             IEnumWbemClassObject** ppEnum) {
    return MakeStandInObject<CWbemEnumerator>(WBEM_E_OUT_OF_MEMORY, ppEnum, className, std::move(objects));
}

}  // namespace kelvo_com
