#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "core/image/record_reader.h"

namespace kelvo {

inline constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

// The most bytes a binary or ELF input may hold: 4 GiB, all that 32-bit addresses reach. An
// endless input (/dev/zero, a pipe that never ends) is refused once it passes this, rather than
// filling memory until the program is killed.
inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t{1} << 32;

// The text of a file from `from` to `to` (or its end), read with pread so that several threads
// read one descriptor. Throws ImageError naming `name` when the file cannot be read.
[[nodiscard]] TextSource FileRange(int descriptor, std::uint64_t from, std::uint64_t to,
                                   const std::string& name);

// Reads a file's bytes from `from` on into `bytes` from the same place to its end; returns how
// many bytes from the start `bytes` then holds, fewer when the file is shorter (it may have
// shrunk since its size was taken). Several megabytes are read on two threads, each taking its
// part's pages in one call first rather than one fault at a time.
// Appends all that `source` gives to `bytes`, which holds the input's start, a megabyte at a
// time. Throws ImageError naming `name` once `bytes` would hold more than `limit` bytes.
void ReadRest(SegmentBytes& bytes, const TextSource& source, std::uint64_t limit,
              const std::string& name);
// "NAME: more than LIMIT bytes, ...": the error for an input past `limit`.
[[nodiscard]] ImageError TooLarge(const std::string& name, std::uint64_t limit);

[[nodiscard]] std::size_t ReadFileInto(int descriptor, std::span<std::uint8_t> bytes,
                                       std::size_t from, const std::string& name);

} // namespace kelvo
