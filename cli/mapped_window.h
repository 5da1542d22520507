#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace kelvo::cli {

// A stretch of a regular file mapped for reading, its pages read in when it is mapped: the
// bytes straight from the page cache, without read(2)'s copy.
//
// A file that shrinks after the mapping no longer has the pages beyond its end, and reading
// one would end the program with SIGBUS. While Read runs, such a page reads as zeros instead,
// and Shrank() tells the caller afterwards that the bytes were not the file's.
class MappedWindow {
  public:
    // The `size` bytes from `offset`, a multiple of the page size; null where the file cannot
    // be mapped (a file system without mappings), which the caller then reads instead.
    [[nodiscard]] static std::unique_ptr<MappedWindow> Map(int file, off_t offset,
                                                           std::size_t size);
    ~MappedWindow();
    [[nodiscard]] static std::size_t PageSize();
    MappedWindow(const MappedWindow&) = delete;
    MappedWindow& operator=(const MappedWindow&) = delete;

    // Hands the bytes to `use` with this thread's reads of them guarded.
    void Read(const std::function<void(std::string_view)>& use);
    [[nodiscard]] bool Shrank() const { return shrank_ != 0; }

  private:
    MappedWindow(char* begin, std::size_t size, std::size_t mappedSize);
    friend void OnBusError(int, siginfo_t*, void*);

    char* begin_;
    std::size_t size_;
    std::size_t mappedSize_;
    volatile std::sig_atomic_t shrank_ = 0;
};

} // namespace kelvo::cli
