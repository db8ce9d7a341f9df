// An owner of one COM interface reference for the tests' locals and
// temporaries: the platform's UniqueHandle, releasing the reference.
#pragma once

#include "platform/unique_handle.h"
#include "platform/wmi_platform.h"

namespace com_ptr_detail {

template <typename T>
void ReleaseInterface(T* pInterface) {
    pInterface->Release();
}

}  // namespace com_ptr_detail

template <typename T>
class ComPtr : public UniqueHandle<T*, com_ptr_detail::ReleaseInterface<T>> {
public:
    using UniqueHandle<T*, com_ptr_detail::ReleaseInterface<T>>::UniqueHandle;
    void** ReceiveVoid() { return reinterpret_cast<void**>(this->Receive()); }
    // Gives the reference away without releasing it.
    T* Detach() { return this->Release(); }
};
