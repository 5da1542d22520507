#include "core/image/intel_hex_halves.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

#include "core/image/file_range.h"
#include "core/image/intel_hex.h"

namespace kelvo {
namespace {

// Where the first line starting at or after `middle` starts; `size` when none does.
[[nodiscard]] std::uint64_t LineStart(int descriptor, std::uint64_t size, std::uint64_t middle,
                                      const std::string& name) {
    if (middle == 0)
        return 0;
    const TextSource text = FileRange(descriptor, middle - 1, size, name);
    std::string block(4096, '\0');
    std::uint64_t at = middle - 1;
    for (;;) {
        const std::size_t got = FillFrom(text, block.data(), block.size());
        if (got == 0)
            return size;
        const auto* feed = static_cast<const char*>(std::memchr(block.data(), '\n', got));
        if (feed)
            return at + static_cast<std::uint64_t>(feed - block.data()) + 1;
        at += got;
    }
}

} // namespace

Image ReadIntelHexInHalves(int descriptor, std::uint64_t size, std::uint64_t middle,
                           const std::string& name, const ReadOptions& options) {
    const std::uint64_t split = LineStart(descriptor, size, middle, name);
    IntelHexReader first(name, options);
    first.ExpectText(static_cast<std::size_t>(size));
    IntelHexReader second(name, options, IntelHexReader::Start::MidFile);
    second.ExpectText(static_cast<std::size_t>(size - split));
    std::exception_ptr secondError;
    {
        // Left to finish when the first half reads well; asked to stop when it fails, as leaving
        // this block then destroys the thread.
        std::jthread later([&](const std::stop_token& stop) {
            try {
                second.ReadAll({}, FileRange(descriptor, split, kToTheEnd, name), stop);
            } catch (...) {
                secondError = std::current_exception();
            }
        });
        first.ReadAll({}, FileRange(descriptor, 0, split, name));
        later.join();
    }
    if (secondError || !first.Continue(second))
        first.ReadAll({}, FileRange(descriptor, split, kToTheEnd, name));
    return first.Finish();
}

} // namespace kelvo
