#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace kelvo {

// Takes the memory pages of [first, first + size) for writing in one call, cheaper than a fault
// per page as they are first written. The advice only speeds things up: older kernels refuse it,
// and the pages are then taken as they are written.
inline void TakePages(void* first, std::size_t size) {
    if (size == 0)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(first) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(first) + size;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

} // namespace kelvo
