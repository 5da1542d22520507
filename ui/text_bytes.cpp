/*
 * Converts between the program's single-byte texts and Qt strings through the code page, one
 * character for each byte, and filters key presses down to the text they type.
 */
#include "ui/text_bytes.h"

#include <QKeyEvent>

#include "core/codepage.h"

namespace kelvo {

QString ToQString(std::string_view bytes) {
    // Each byte gives exactly one UTF-16 unit, so the size is fixed up front and filled in place.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (char byte : bytes)
        *out++ = QChar(static_cast<char16_t>(CharFromByte(static_cast<unsigned char>(byte))));
    return text;
}

std::string ToBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text)
        bytes.push_back(static_cast<char>(ByteFromChar(ch.unicode()).value_or('?')));
    return bytes;
}

QString FitToCodePage(const QString& text) {
    QString fitted;
    fitted.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ByteFromChar(ch.unicode())) {
            fitted += ch;
            continue;
        }
        fitted += QLatin1Char('?');
        // Skips the low half so that a surrogate pair yields a single "?".
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return fitted;
}

QString TypedText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty())
        return {};
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Ctrl with Alt counts as AltGr and is let through.
    const bool altGr =
        modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::AltModifier);
    if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !altGr)
        return {};
    const char16_t first = text.front().unicode();
    // Only the first character is checked for a control character or DEL.
    if (first < u' ' || first == u'\x7f')
        return {};
    return text;
}

} // namespace kelvo
