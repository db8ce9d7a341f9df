// Holds a number of threads until all of them have arrived, so that the work
// each does next overlaps with the others'.
#pragma once

#include <condition_variable>
#include <mutex>

namespace kelvo_test {

class StartLine {
public:
    explicit StartLine(int nThreads) : m_nWaiting(nThreads) {}

    StartLine(const StartLine&) = delete;
    StartLine& operator=(const StartLine&) = delete;

    void ArriveAndWait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (--m_nWaiting == 0) {
            m_ready.notify_all();
            return;
        }
        m_ready.wait(lock, [&] { return m_nWaiting == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    int m_nWaiting;
};

}  // namespace kelvo_test
