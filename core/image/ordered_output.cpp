#include "core/image/ordered_output.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

namespace kelvo {
namespace {

// A formatted chunk waiting to be written.
struct Slot {
    std::string buffer;
    std::size_t length = 0;
    std::exception_ptr error;
    // One more than the index of the chunk the slot holds; 0 before the first.
    std::atomic<std::size_t> holds{0};
};

void FormatAndWrite(std::size_t count, const ChunkFormatter& format, const ChunkSink& sink) {
    std::string buffer;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t length = format(index, buffer);
        sink(std::string_view(buffer).substr(0, length));
    }
}

} // namespace

void FormatInOrder(std::size_t count, int threads, const ChunkFormatter& format,
                   const ChunkSink& sink) {
    const std::size_t formatters =
        std::min(static_cast<std::size_t>(std::max(threads, 1) - 1), count);
    if (formatters == 0 || count < 2) {
        FormatAndWrite(count, format, sink);
        return;
    }
    // Chunk k is formatted by helper k % formatters into slot k % slots, once the chunk that
    // slot held before is written. The caller writes the slots in order and so never waits for
    // a helper that is waiting for a turn: the writes follow each other back to back.
    const std::size_t slots = 2 * formatters + 2;
    std::vector<Slot> ring(slots);
    constexpr std::size_t kStopped = std::numeric_limits<std::size_t>::max();
    // How many chunks are written; kStopped when the writing ended early.
    std::atomic<std::size_t> written{0};
    const auto formatChunks = [&](std::size_t first) {
        for (std::size_t index = first; index < count; index += formatters) {
            for (std::size_t done = written.load(); done + slots <= index; done = written.load()) {
                if (done == kStopped)
                    return;
                written.wait(done);
            }
            if (written.load() == kStopped)
                return;
            Slot& slot = ring[index % slots];
            bool failed = false;
            try {
                slot.length = format(index, slot.buffer);
            } catch (...) {
                slot.error = std::current_exception();
                failed = true;
            }
            // Once published, the slot is the writer's and then the next chunk's.
            slot.holds.store(index + 1);
            slot.holds.notify_all();
            if (failed)
                return;
        }
    };
    std::exception_ptr error;
    {
        std::vector<std::jthread> helpers;
        for (std::size_t first = 0; first < formatters; ++first)
            helpers.emplace_back(formatChunks, first);
        for (std::size_t index = 0; index < count; ++index) {
            Slot& slot = ring[index % slots];
            for (std::size_t holds = slot.holds.load(); holds != index + 1;
                 holds = slot.holds.load())
                slot.holds.wait(holds);
            if (slot.error) {
                error = slot.error;
                break;
            }
            try {
                sink(std::string_view(slot.buffer).substr(0, slot.length));
            } catch (...) {
                error = std::current_exception();
                break;
            }
            written.store(index + 1);
            written.notify_all();
        }
        if (error) {
            written.store(kStopped);
            written.notify_all();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace kelvo
