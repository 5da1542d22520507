#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvo {

// Raised when text cannot be read as a number; what() is the text shown to the user (without the
// final full stop, which the error display adds).
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raised by the checked floating-point operations (division by zero, invalid operation,
// overflow). Underflow and inexact results never raise.
class FloatError : public std::runtime_error {
  public:
    enum class Kind { DivisionByZero, InvalidOperation, Overflow };
    explicit FloatError(Kind kind);
    [[nodiscard]] Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// The text the error box shows for an error: its text with a final full stop when its last
// character sorts after ".".
[[nodiscard]] std::string ErrorBoxText(std::string_view errorText);

} // namespace kelvo
