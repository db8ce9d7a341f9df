#include "tools/sized_texts.h"

#include <algorithm>
#include <cstddef>

namespace kelvo_id {

int ReadSizedTexts(size_t count, const SizedCall& call, std::vector<std::string>* texts) {
    // The first call has no buffers and sizes of 0, which asks for the sizes.
    std::vector<std::vector<char>> buffers(count);
    std::vector<char*> pointers(count, nullptr);
    std::vector<KELVO_SIZE> sizes(count, 0);
    for (int nCall = 1;; ++nCall) {
        const int result = call(pointers.data(), sizes.data());
        if (result == KELVO_OK) {
            texts->clear();
            for (size_t i = 0; i < count; ++i) {
                // On KELVO_OK a size is the length written, short of the
                // buffer by its zero byte.
                const size_t length = std::min<size_t>(sizes[i], buffers[i].empty() ? 0 : buffers[i].size() - 1);
                texts->emplace_back(buffers[i].begin(), buffers[i].begin() + static_cast<std::ptrdiff_t>(length));
            }
            return KELVO_OK;
        }
        if (result != KELVO_E_BUFFER_TOO_SMALL || nCall == kMaxSizedCalls) return result;
        // Each size now holds what its text needs, its zero byte included.
        for (size_t i = 0; i < count; ++i) {
            buffers[i].assign(sizes[i], '\0');
            pointers[i] = buffers[i].empty() ? nullptr : buffers[i].data();
        }
    }
}

}  // namespace kelvo_id
