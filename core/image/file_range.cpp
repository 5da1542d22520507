#include "core/image/file_range.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

#include <unistd.h>

#include "core/image/pages.h"

namespace kelvo {
namespace {

// Parts from this size on are read on two threads, when there are two cores
// (bench/README.md, "kelvo image against srec_cat").
constexpr std::size_t kTwoThreadsFrom = std::size_t{4} << 20;
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

// Reads `part` from `offset` on; returns how many bytes it holds, fewer at the file's end.
std::size_t ReadPart(int descriptor, std::span<std::uint8_t> part, std::uint64_t offset,
                     const std::string& name) {
    if (part.empty())
        return 0;
    TakePages(part.data(), part.size());
    return FillFrom(FileRange(descriptor, offset, kToTheEnd, name),
                    reinterpret_cast<char*>(part.data()), part.size());
}

} // namespace

TextSource FileRange(int descriptor, std::uint64_t from, std::uint64_t to,
                     const std::string& name) {
    return [descriptor, at = from, to, &name](char* buffer, std::size_t size) mutable {
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, to - at));
        for (;;) {
            if (size == 0)
                return std::size_t{0};
            const ssize_t got = pread(descriptor, buffer, size, static_cast<off_t>(at));
            if (got >= 0) {
                at += static_cast<std::uint64_t>(got);
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR)
                throw ImageError(name + ": cannot be read: " + std::strerror(errno));
        }
    };
}

void ReadRest(SegmentBytes& bytes, const TextSource& source, std::uint64_t limit,
              const std::string& name) {
    for (bool more = true; more;) {
        if (bytes.size() > limit)
            throw TooLarge(name, limit);
        // One byte past the limit is enough to know the input is too large.
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, limit + 1 - bytes.size()));
        const std::size_t old = bytes.size();
        // Grown by doubling, but never past the limit, so that an endless input takes no more
        // memory than the largest input read.
        if (old + piece > bytes.capacity())
            bytes.reserve(static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max(2 * bytes.capacity(), old + piece), limit + 1)));
        bytes.resize(old + piece);
        const std::size_t got =
            FillFrom(source, reinterpret_cast<char*>(bytes.data() + old), piece);
        bytes.resize(old + got);
        more = got == piece;
    }
    if (bytes.size() > limit)
        throw TooLarge(name, limit);
}

ImageError TooLarge(const std::string& name, std::uint64_t limit) {
    return ImageError(name + ": more than " + std::to_string(limit) +
                      " bytes, more than kelvo reads from a binary or ELF file");
}

std::size_t ReadFileInto(int descriptor, std::span<std::uint8_t> bytes, std::size_t from,
                         const std::string& name) {
    const std::span<std::uint8_t> rest = bytes.subspan(from);
    if (rest.size() < kTwoThreadsFrom || std::thread::hardware_concurrency() < 2)
        return from + ReadPart(descriptor, rest, from, name);
    const std::size_t middle = rest.size() / 2;
    std::size_t laterGot = 0;
    std::exception_ptr laterError;
    std::size_t got = 0;
    {
        std::jthread later([&] {
            try {
                laterGot = ReadPart(descriptor, rest.subspan(middle), from + middle, name);
            } catch (...) {
                laterError = std::current_exception();
            }
        });
        got = ReadPart(descriptor, rest.first(middle), from, name);
    }
    if (got < middle)
        return from + got;
    if (laterError)
        std::rethrow_exception(laterError);
    return from + middle + laterGot;
}

} // namespace kelvo
