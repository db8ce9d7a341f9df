// Runs a piece of a test on a thread of its own, made with CreateThread, so
// that its COM apartment starts from nothing and ends with the thread.
#pragma once

#include <functional>

namespace windows_test {

// Runs body on a new thread and waits for the thread to end.
void RunOnFreshThread(const std::function<void()>& body);

}  // namespace windows_test
