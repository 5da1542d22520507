#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "core/image/record_reader.h"

namespace kelvo {

inline constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

// The text of a file from `from` to `to` (or its end), read with pread so that several threads
// read one descriptor. Throws ImageError naming `name` when the file cannot be read.
[[nodiscard]] TextSource FileRange(int descriptor, std::uint64_t from, std::uint64_t to,
                                   const std::string& name);

// Reads a file's bytes from `from` on into `bytes` from the same place to its end; returns how
// many bytes from the start `bytes` then holds, fewer when the file is shorter (it may have
// shrunk since its size was taken). Several megabytes are read on two threads, each taking its
// part's pages in one call first rather than one fault at a time.
[[nodiscard]] std::size_t ReadFileInto(int descriptor, std::span<std::uint8_t> bytes,
                                       std::size_t from, const std::string& name);

} // namespace kelvo
