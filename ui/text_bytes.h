#pragma once

#include <QString>
#include <string>
#include <string_view>

class QKeyEvent;

namespace kelvo {

// The windows show the program's byte texts through its code page; a character the code page
// lacks becomes "?".
[[nodiscard]] QString ToQString(std::string_view bytes);
[[nodiscard]] std::string ToBytes(const QString& text);
// Replaces each character the code page lacks (a surrogate pair is one character) by "?", so
// that what a box shows is what it holds.
[[nodiscard]] QString FitToCodePage(const QString& text);
// The text a key press types; empty for a key that types nothing: an
// editing or command key (its text a control character below 32 or DEL), or a shortcut with Ctrl
// or Meta. Ctrl with Alt is AltGr on some desktops and types.
[[nodiscard]] QString TypedText(const QKeyEvent& event);

} // namespace kelvo
