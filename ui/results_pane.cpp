#include "ui/results_pane.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "core/codepage.h"
#include "ui/look.h"
#include "ui/platform_services.h"
#include "ui/text_bytes.h"

namespace kelvo {
namespace {

// The document's characters (U+2029 between blocks) that GetText() and SetText() give back
// as they are: a NUL ends the text SetText takes, a lone CR or LF (or a U+2028) becomes a line
// break between blocks, and a character outside the code page reads as "?".
bool RoundTrips(QStringView text) {
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == QChar::ParagraphSeparator)
            continue;
        if (c == 0 || c == u'\r' || c == u'\n' || !ByteFromChar(c))
            return false;
    }
    return true;
}

QString RawText(QTextDocument& document, int from, int to) {
    QTextCursor range(&document);
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    return range.selectedText();
}

} // namespace

ResultsPane::ResultsPane(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("TextReciveUDP"));
    setGeometry(264, 344, 553, 257);
    setFont(WithoutShaping(PixelFont(13)));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The pane is a stop of the window's Tab chain, not a place to type tabs.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A scroll bar with nothing to scroll is shown greyed out.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setEnabled(false);
        connect(bar, &QScrollBar::rangeChanged, bar,
                [bar](int minimum, int maximum) { bar->setEnabled(maximum > minimum); });
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        QTextDocument& text = *document();
        const int end = text.characterCount() - 1; // without the end-of-document mark
        const int to = std::min(from + added, end);
        if (from == 0 && to == end)
            textRoundTrips_ = RoundTrips(RawText(text, 0, end));
        else if (textRoundTrips_ && to > from)
            textRoundTrips_ = RoundTrips(RawText(text, from, to));
    });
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

// Whether the text GetText() gives ends with a line break, or is empty: its last two
// characters are enough to tell.
bool EndsWithLineBreak(QTextDocument& document) {
    const int end = document.characterCount() - 1; // without the end-of-document mark
    if (end == 0)
        return true;
    const QString tail =
        WithLineBreaks(RawText(document, std::max(0, end - 2), end), QLatin1String("\r\n"));
    return tail.endsWith(QLatin1String("\r\n"));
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

void ResultsPane::AppendText(std::string_view text) {
    if (!textRoundTrips_) {
        SetText(GetText() + std::string(text));
        return;
    }
    QString added = ToQString(text.substr(0, text.find('\0')));
    added.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    added.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Setting the text leaves no undo history, so none is recorded (which also halves the time).
    document()->setUndoRedoEnabled(false);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(added);
    document()->setUndoRedoEnabled(true);
    // Where setting the whole text leaves the caret and the view.
    setTextCursor(QTextCursor(document()));
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void ResultsPane::AddLine(std::string_view line) {
    // A line break typed with Shift+Enter ends the last block without starting a new one.
    const bool endsWithBreak = EndsWithLineBreak(*document());
    const int end = document()->characterCount() - 1; // without the end-of-document mark
    const QString text = ToQString(line);
    WriteAsTool(end, end, endsWithBreak ? text + QLatin1Char('\n') : QLatin1Char('\n') + text);
}

void ResultsPane::ReplaceLine(int n, std::string_view line) {
    if (document()->isEmpty())
        return;
    const QTextBlock block = document()->findBlockByNumber(n);
    if (!block.isValid())
        return;
    WriteAsTool(block.position(), block.position() + block.length() - 1, ToQString(line));
}

namespace {

// Where an end of the user's selection stands after `from`..`to` became `written` characters:
// an end at or before the write stays, one after it moves with the text behind.
int SelectionEndAfterWrite(int end, int from, int to, int written) {
    if (end <= from)
        return end;
    if (end >= to)
        return end + written - (to - from);
    return from + std::min(end - from, written);
}

} // namespace

void ResultsPane::WriteAsTool(int from, int to, const QString& text) {
    // Read now: a cursor follows the document's changes.
    const QTextCursor user = textCursor();
    const bool selects = user.hasSelection();
    const int anchorBefore = user.anchor();
    const int positionBefore = user.position();
    // Writing with the history off ends it, as setting the whole text does.
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    document()->setUndoRedoEnabled(true);
    if (!selects)
        return;
    const auto written = static_cast<int>(text.size());
    const int anchor = SelectionEndAfterWrite(anchorBefore, from, to, written);
    const int position = SelectionEndAfterWrite(positionBefore, from, to, written);
    QTextCursor after = textCursor();
    if (after.anchor() == anchor && after.position() == position)
        return;
    after.setPosition(anchor);
    after.setPosition(position, QTextCursor::KeepAnchor);
    // Placing the caret scrolls to it; the tools' writes leave the view where it was.
    const int left = horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    setTextCursor(after);
    horizontalScrollBar()->setValue(left);
    verticalScrollBar()->setValue(top);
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

void ResultsPane::TypeText(const QString& typed, int replaceFrom, int replaceLength) {
    if (replaceFrom == 0 && replaceLength <= 0) {
        insertPlainText(FitToCodePage(typed));
    } else {
        // As in Qt's own editors, the selection goes first and the range is the caret's after
        // it; the whole commit is one step of the undo history.
        QTextCursor range = textCursor();
        range.beginEditBlock();
        range.removeSelectedText();
        const int end = document()->characterCount() - 1;
        const int from = std::clamp(range.position() + replaceFrom, 0, end);
        range.setPosition(from);
        range.setPosition(std::min(from + std::max(replaceLength, 0), end),
                          QTextCursor::KeepAnchor);
        range.insertText(FitToCodePage(typed));
        range.endEditBlock();
        setTextCursor(range);
    }
    // Word wrap is off: a long line scrolls so that the user sees where they type or paste.
    ensureCursorVisible();
}

void ResultsPane::keyPressEvent(QKeyEvent* event) {
    if (const QString typed = TypedText(*event); !typed.isEmpty()) {
        TypeText(typed);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ResultsPane::inputMethodEvent(QInputMethodEvent* event) {
    if (event->commitString().isEmpty() && event->replacementLength() == 0) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    TypeText(event->commitString(), event->replacementStart(), event->replacementLength());
    // The text being composed, which comes with the commit, is still shown.
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&composing);
    event->accept();
}

// The mouse's pastes: the middle button and the context menu's Paste.
void ResultsPane::insertFromMimeData(const QMimeData* source) {
    if (source->hasText())
        TypeText(source->text());
}

QMimeData* ResultsPane::createMimeDataFromSelection() const {
    auto* copied = new QMimeData;
    copied->setText(WithLineBreaks(textCursor().selectedText(), QLatin1String("\n")));
    return copied;
}

} // namespace kelvo
