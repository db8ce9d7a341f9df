// UniqueHandle: the one owner of every resource of the platform that the
// library holds, in the manner of WIL's unique_any. It closes its resource
// once, on every way out of a scope, and can be moved but not copied.
//
//   UniqueHandle<T, Close>        a handle (a pointer, a BSTR, an HKEY): null
//                                 is T{}, and Close(handle) gives it back;
//   UniqueHandle<T, Close, Init>  a resource held by value (a VARIANT): made
//                                 ready with Init(&value) as the owner is
//                                 made, and given back with Close(&value)
//                                 (then made ready again) on Reset.
//
// Receive() gives back what is held and hands out the slot, for a platform
// call's out-parameter.
#pragma once

#include <type_traits>
#include <utility>

template <typename T, auto Close, auto Init = nullptr>
class UniqueHandle {
    static constexpr bool kHeldByValue = !std::is_same_v<decltype(Init), std::nullptr_t>;

public:
    UniqueHandle() noexcept { MakeReady(); }
    explicit UniqueHandle(T handle) noexcept : m_value(handle) { static_assert(!kHeldByValue); }
    ~UniqueHandle() { GiveBack(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_value(other.Release()) { static_assert(!kHeldByValue); }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        static_assert(!kHeldByValue);
        if (this != &other) Reset(other.Release());
        return *this;
    }

    // The handle, or a reference to the value held.
    decltype(auto) Get() const noexcept {
        if constexpr (kHeldByValue) {
            return static_cast<const T&>(m_value);
        } else {
            return m_value;
        }
    }
    bool IsNull() const noexcept {
        static_assert(!kHeldByValue);
        return m_value == T{};
    }
    explicit operator bool() const noexcept { return !IsNull(); }
    // For a handle that is an interface pointer.
    T operator->() const noexcept { return m_value; }

    T* Receive() noexcept {
        Reset();
        return &m_value;
    }

    // Gives back what is held; a handle takes handle's place.
    void Reset() noexcept {
        GiveBack();
        MakeReady();
    }
    void Reset(T handle) noexcept {
        static_assert(!kHeldByValue);
        GiveBack();
        m_value = handle;
    }

    // Hands the handle over without giving it back.
    T Release() noexcept {
        static_assert(!kHeldByValue);
        return std::exchange(m_value, T{});
    }

private:
    void MakeReady() noexcept {
        if constexpr (kHeldByValue) {
            Init(&m_value);
        } else {
            m_value = T{};
        }
    }
    void GiveBack() noexcept {
        if constexpr (kHeldByValue) {
            Close(&m_value);
        } else if (m_value != T{}) {
            Close(std::exchange(m_value, T{}));
        }
    }

    T m_value{};
};
