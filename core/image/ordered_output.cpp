#include "core/image/ordered_output.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

namespace kelvo {

void FormatInOrder(std::size_t count, int threads, const ChunkFormatter& format,
                   const ChunkSink& sink) {
    const auto workers =
        std::min(static_cast<std::size_t>(std::max(threads, 1)), std::max<std::size_t>(count, 1));
    if (workers <= 1) {
        std::string buffer;
        for (std::size_t index = 0; index < count; ++index) {
            const std::size_t length = format(index, buffer);
            sink(std::string_view(buffer).substr(0, length));
        }
        return;
    }
    // The chunk whose turn it is to be written; only the thread holding the turn changes it.
    constexpr std::size_t kFailed = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> turn{0};
    std::exception_ptr error;
    const auto work = [&](std::size_t first) {
        std::string buffer;
        for (std::size_t index = first; index < count; index += workers) {
            std::size_t length = 0;
            std::exception_ptr problem;
            try {
                length = format(index, buffer);
            } catch (...) {
                problem = std::current_exception();
            }
            for (std::size_t now = turn.load(); now != index; now = turn.load()) {
                if (now == kFailed)
                    return;
                turn.wait(now);
            }
            if (!problem) {
                try {
                    sink(std::string_view(buffer).substr(0, length));
                } catch (...) {
                    problem = std::current_exception();
                }
            }
            turn.store(problem ? kFailed : index + 1);
            turn.notify_all();
            if (problem) {
                error = problem;
                return;
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t first = 1; first < workers; ++first)
            helpers.emplace_back(work, first);
        work(0);
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace kelvo
