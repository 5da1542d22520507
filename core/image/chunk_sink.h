#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kelvo {

// Where a writer sends its output, a piece at a time, so that a large image's text is never held
// whole.
using ChunkSink = std::function<void(std::string_view)>;

// Collects a writer's output in a buffer and hands it on in pieces of about a megabyte.
class ChunkedOutput {
  public:
    // The most a writer asks room for at once.
    static constexpr std::size_t kMaxRoom = 1024;

    explicit ChunkedOutput(const ChunkSink& sink)
        : sink_(sink), buffer_(std::make_unique<char[]>(kPiece + kMaxRoom)) {}

    // Room for up to kMaxRoom characters at the end of the buffer; Commit says where the
    // characters written there end.
    [[nodiscard]] char* Room() { return buffer_.get() + used_; }
    void Commit(const char* end) {
        used_ = static_cast<std::size_t>(end - buffer_.get());
        if (used_ >= kPiece)
            Flush();
    }
    void Flush() {
        if (used_ > 0)
            sink_(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }

  private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    const ChunkSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

// The whole output of a writer as one text, for small images and tests.
template <typename Write> [[nodiscard]] std::string CollectText(const Write& write) {
    std::string text;
    write([&text](std::string_view piece) { text += piece; });
    return text;
}

} // namespace kelvo
