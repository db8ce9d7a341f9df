/*
 * Hands the new thread the address of the caller's body, not a copy, so the wait has no time
 * limit: the body must outlive its use on that thread.
 */
#include "tests/windows/fresh_thread.h"

#include <windows.h>

#include <stdexcept>

namespace windows_test {

namespace {

DWORD WINAPI ThreadMain(LPVOID pParameter) {
    (*static_cast<const std::function<void()>*>(pParameter))();
    return 0;
}

}  // namespace

void RunOnFreshThread(const std::function<void()>& body) {
    HANDLE hThread = CreateThread(nullptr, 0, &ThreadMain, const_cast<std::function<void()>*>(&body), 0, nullptr);
    if (hThread == nullptr) throw std::runtime_error("CreateThread failed");
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
}

}  // namespace windows_test
