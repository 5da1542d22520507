#pragma once

#include <QPlainTextEdit>
#include <string>
#include <string_view>

namespace kelvo {

class PlatformServices;

// The shared multi-line results pane. Its text reads as lines joined by CR LF; the user may
// edit it, and searches it with the find dialog. The tools' writes (Clear, AddLine, ReplaceLine,
// SetText, AppendText) are no edits of the user's: each ends the undo history, and none
// stretches the user's selection.
class ResultsPane : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit ResultsPane(QWidget* parent);

    void Clear();
    // s becomes a line of its own at the end.
    void AddLine(std::string_view line);
    // Replaces line n (0-based, without its line break); nothing happens when it does not exist.
    void ReplaceLine(int n, std::string_view line);
    [[nodiscard]] std::string GetText() const;
    // CR LF, and a lone CR or LF, each break a line; text after a NUL byte is dropped.
    void SetText(std::string_view text);
    // Exactly what SetText(GetText() + text) does (text, caret, selection, scroll position and
    // undo history), at a cost proportional to `text` rather than to the pane's text. So
    // AppendText("\r\n" + s) is AddLine("") followed by SetText(GetText() + s).
    void AppendText(std::string_view text);

    // Case-sensitive, forward from just after the selection (from the top without one), no
    // wrap-around; a match gets the focus and the selection, none the "Could not find" box.
    void FindNext(const QString& findText, PlatformServices& services);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;

  private:
    // The one way the user's typed text enters the pane: keys and input methods alike. An input
    // method may replace `replaceLength` characters from `replaceFrom`, relative to the caret.
    void TypeText(const QString& typed, int replaceFrom = 0, int replaceLength = 0);
    // A tool's write of `text` over the document's characters from `from` to `to`.
    void WriteAsTool(int from, int to, const QString& text);

    // Whether GetText() followed by SetText() gives back the pane's text unchanged, which lets
    // AppendText add to the end instead of setting the whole text. Kept up to date from the
    // characters each change adds; a removal leaves it as it is, which only costs speed.
    bool textRoundTrips_ = true;
};

} // namespace kelvo
