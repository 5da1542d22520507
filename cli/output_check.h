#pragma once

#include <array>
#include <streambuf>

namespace kelvo::cli {

// Standard output written straight to its file descriptor, keeping the first write error, so
// that a result lost to a full disk or a closed file is reported rather than ending with status 0.
class CheckedOutput : public std::streambuf {
  public:
    explicit CheckedOutput(int fileDescriptor) : fileDescriptor_(fileDescriptor) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;
    ~CheckedOutput() override { sync(); }

    // The errno of the first write that failed, 0 while all went out.
    [[nodiscard]] int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    bool WriteBuffer();

    int fileDescriptor_;
    int error_ = 0;
    std::array<char, 1 << 16> buffer_{};
};

} // namespace kelvo::cli
