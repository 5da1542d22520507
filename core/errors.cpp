/*
 * Appends a full stop unless the text is empty or ends in a byte at or below '.', such as '!' or
 * ')'.
 */
#include "core/errors.h"

namespace kelvo {

std::string ErrorBoxText(std::string_view errorText) {
    std::string text(errorText);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

} // namespace kelvo
