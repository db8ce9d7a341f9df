// A reading of the machine made when it is first needed, and only once:
// what several deferred property values draw on (the facts of one disk, the
// names of the processor packages), and the texts of one disk that several
// steps of its facts draw on. The values share it; it may be asked from
// several threads at once.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace kelvo_com {

template <typename T>
class OnceReading {
public:
    explicit OnceReading(std::function<T()> read) : m_read(std::move(read)) {}
    OnceReading(const OnceReading&) = delete;
    OnceReading& operator=(const OnceReading&) = delete;

    // What the reading gave, made on the first call. When the reading
    // throws, nothing is kept and the next call reads again.
    const T& Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_value) m_value.emplace(m_read());
        return *m_value;
    }

private:
    std::function<T()> m_read;
    mutable std::mutex m_mutex;
    mutable std::optional<T> m_value;
};

}  // namespace kelvo_com
