#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kelvo {

// Where a writer sends its output, a piece at a time, so that a large image's text is never held
// whole.
using ChunkSink = std::function<void(std::string_view)>;

// Collects a writer's output in a buffer and hands it on in pieces of about a megabyte.
class ChunkedOutput {
  public:
    explicit ChunkedOutput(const ChunkSink& sink) : sink_(sink) { buffer_.reserve(kPiece + 1024); }
    ChunkedOutput(const ChunkedOutput&) = delete;
    ChunkedOutput& operator=(const ChunkedOutput&) = delete;
    ~ChunkedOutput() = default;

    // Room for `size` more characters (at most 1024) at the end of the buffer; Commit says how
    // many were written.
    [[nodiscard]] char* Room(std::size_t size) {
        used_ = buffer_.size();
        buffer_.resize(used_ + size);
        return buffer_.data() + used_;
    }
    void Commit(const char* end) {
        buffer_.resize(static_cast<std::size_t>(end - buffer_.data()));
        if (buffer_.size() >= kPiece)
            Flush();
    }
    void Flush() {
        if (!buffer_.empty())
            sink_(buffer_);
        buffer_.clear();
    }

  private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    const ChunkSink& sink_;
    std::string buffer_;
    std::size_t used_ = 0;
};

// The whole output of a writer as one text, for small images and tests.
template <typename Write> [[nodiscard]] std::string CollectText(const Write& write) {
    std::string text;
    write([&text](std::string_view piece) { text += piece; });
    return text;
}

} // namespace kelvo
