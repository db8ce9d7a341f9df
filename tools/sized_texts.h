// The texts of one sized export, however long they are: ask for the sizes,
// allocate, call again, and call again with larger buffers while the texts
// grow between calls (a new adapter, say), a bounded number of times.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "exports/kelvo.h"

namespace kelvo_id {

// One call of a sized export with its n buffers and their sizes.
using SizedCall = std::function<int(char** buffers, KELVO_SIZE* sizes)>;

// How many times ReadSizedTexts calls: once for the sizes, then with buffers
// of the sizes the last call asked for.
constexpr int kMaxSizedCalls = 5;

// Calls call for count texts until it gives KELVO_OK (the texts are then in
// *texts), any result other than KELVO_E_BUFFER_TOO_SMALL (returned as it
// is), or kMaxSizedCalls calls (KELVO_E_BUFFER_TOO_SMALL). Throws
// std::bad_alloc when the buffers cannot be had.
int ReadSizedTexts(size_t count, const SizedCall& call, std::vector<std::string>* texts);

}  // namespace kelvo_id
