#include "ui/results_pane.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include "ui/look.h"
#include "ui/platform_services.h"
#include "ui/text_bytes.h"

namespace kelvo {

ResultsPane::ResultsPane(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("TextReciveUDP"));
    setGeometry(264, 344, 553, 257);
    setFont(WithoutShaping(PixelFont(13)));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The pane is a stop of the window's Tab chain, not a place to type tabs.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
}

void ResultsPane::Clear() {
    clear();
}

namespace {

// The document's characters with each line break written as `lineBreak`. Unlike Qt's plain text,
// this keeps a no-break space a no-break space.
QString WithLineBreaks(QString raw, QLatin1String lineBreak) {
    for (const QChar separator : {QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        raw.replace(separator, lineBreak);
    return raw;
}

} // namespace

std::string ResultsPane::GetText() const {
    return ToBytes(WithLineBreaks(document()->toRawText(), QLatin1String("\r\n")));
}

void ResultsPane::SetText(std::string_view text) {
    QString lines = ToQString(text.substr(0, text.find('\0')));
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(lines);
}

void ResultsPane::AddLine(std::string_view line) {
    // An empty pane, or one whose text ends with a line break, has an empty last block.
    const bool endsWithBreak = document()->lastBlock().text().isEmpty();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const QString text = ToQString(line);
    cursor.insertText(endsWithBreak ? text + QLatin1Char('\n') : QLatin1Char('\n') + text);
}

void ResultsPane::ReplaceLine(int n, std::string_view line) {
    if (document()->isEmpty())
        return;
    const QTextBlock block = document()->findBlockByNumber(n);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(ToQString(line));
}

void ResultsPane::FindNext(const QString& findText, PlatformServices& services) {
    const QTextCursor selection = textCursor();
    const int start = selection.hasSelection() ? selection.selectionEnd() : 0;
    const QString needle = FitToCodePage(findText);
    // One character per line break, so that positions are the document's.
    const qsizetype match = WithLineBreaks(document()->toRawText(), QLatin1String("\n"))
                                .indexOf(needle, start, Qt::CaseSensitive);
    if (match < 0 || needle.isEmpty()) {
        services.ShowInfo("Could not find \"" + ToBytes(needle) + "\"");
        return;
    }
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
    QTextCursor found(document());
    found.setPosition(static_cast<int>(match));
    found.setPosition(static_cast<int>(match + needle.size()), QTextCursor::KeepAnchor);
    setTextCursor(found);
    ensureCursorVisible();
}

void ResultsPane::keyPressEvent(QKeyEvent* event) {
    if (const QString typed = TypedText(*event); !typed.isEmpty()) {
        insertPlainText(FitToCodePage(typed));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ResultsPane::insertFromMimeData(const QMimeData* source) {
    if (source->hasText())
        insertPlainText(FitToCodePage(source->text()));
}

QMimeData* ResultsPane::createMimeDataFromSelection() const {
    auto* copied = new QMimeData;
    copied->setText(WithLineBreaks(textCursor().selectedText(), QLatin1String("\n")));
    return copied;
}

} // namespace kelvo
