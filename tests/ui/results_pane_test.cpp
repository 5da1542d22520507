#include "ui/results_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>

#include "recording_services.h"
#include "ui/text_bytes.h"

namespace kelvo {
namespace {

using Step = std::function<void(ResultsPane&)>;

Step Set(std::string text) {
    return [text](ResultsPane& pane) { pane.SetText(text); };
}
Step Add(std::string line) {
    return [line](ResultsPane& pane) { pane.AddLine(line); };
}
Step Replace(int n, std::string line) {
    return [n, line](ResultsPane& pane) { pane.ReplaceLine(n, line); };
}
// How the tools extend the last line.
Step Extend(std::string text) {
    return [text](ResultsPane& pane) { pane.SetText(pane.GetText() + text); };
}
const Step kClear = [](ResultsPane& pane) { pane.Clear(); };

Step Select(int anchor, int position) {
    return [anchor, position](ResultsPane& pane) {
        QTextCursor cursor(pane.document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        pane.setTextCursor(cursor);
    };
}
Step Scroll(int left, int top) {
    return [left, top](ResultsPane& pane) {
        pane.horizontalScrollBar()->setValue(left);
        pane.verticalScrollBar()->setValue(top);
    };
}
// Text inserted at the caret as a paste does, unfiltered.
Step Insert(std::u16string text) {
    return [text](ResultsPane& pane) { pane.insertPlainText(QString::fromStdU16String(text)); };
}
// A character typed by the user at the caret, which the pane can undo.
Step Type(char16_t character) {
    return [character](ResultsPane& pane) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(character)));
        QApplication::sendEvent(&pane, &press);
    };
}

// "a" typed, then Enter: with Shift it breaks the line inside its block.
Step TypeLineBreak(Qt::KeyboardModifiers modifiers) {
    return [modifiers](ResultsPane& pane) {
        Type(u'a')(pane);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, modifiers, QStringLiteral("\r"));
        QApplication::sendEvent(&pane, &press);
    };
}

struct PaneRow {
    const char* name;
    std::vector<Step> steps;
    const char* text;
};

const PaneRow kPaneRows[] = {
    {"add to empty", {Add("x")}, "x\r\n"},
    {"add twice", {Add("x"), Add("y")}, "x\r\ny\r\n"},
    {"add after text without break", {Set("x"), Add("y")}, "x\r\ny"},
    {"add empty after break", {Set("x\r\n"), Add("")}, "x\r\n\r\n"},
    {"matches one per line",
     {Set("Found CRC-8:"), Add(""), Extend("A"), Add(""), Extend("B")},
     "Found CRC-8:\r\nA\r\nB"},
    {"replace missing line", {Set("x"), Replace(1, "s")}, "x"},
    {"replace empty last line", {Set("abc\r\n"), Replace(1, "s")}, "abc\r\ns"},
    {"replace middle line", {Set("a\r\nb\r\nc"), Replace(1, "xyz")}, "a\r\nxyz\r\nc"},
    {"replace in empty pane", {Replace(0, "s")}, ""},
    {"clear", {Set("a\r\nb"), kClear}, ""},
    {"clear then add", {Set("a"), kClear, Add("b")}, "b\r\n"},
    {"add after typed line break", {TypeLineBreak(Qt::ShiftModifier), Add("x")}, "a\r\nx\r\n"},
    {"add after typed paragraph break", {TypeLineBreak(Qt::NoModifier), Add("x")}, "a\r\nx\r\n"},
    {"add after line break inside the line",
     {TypeLineBreak(Qt::ShiftModifier), Type(u'b'), Add("x")},
     "a\r\nb\r\nx"},
};

TEST(ResultsPane, OperationsTheToolsUse) {
    for (const auto& row : kPaneRows) {
        SCOPED_TRACE(row.name);
        ResultsPane pane(nullptr);
        for (const auto& step : row.steps)
            step(pane);
        EXPECT_EQ(pane.GetText(), row.text);
    }
}

// Every byte but the line breaks reads back as it was put in, whichever way it came: set,
// added, typed or copied. (Qt's plain text turns a no-break space into a blank.)
TEST(ResultsPane, KeepsEveryByte) {
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n')
            bytes += static_cast<char>(byte);
    }
    ResultsPane pane(nullptr);
    pane.SetText(bytes);
    EXPECT_EQ(pane.GetText(), bytes);
    pane.AddLine(bytes);
    EXPECT_EQ(pane.GetText(), bytes + "\r\n" + bytes);

    pane.Clear();
    for (char byte : bytes) {
        if (byte == '\t' || static_cast<unsigned char>(byte) < ' ' || byte == '\x7f')
            continue; // editing keys, not text
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                        ToQString(std::string(1, byte)));
        QApplication::sendEvent(&pane, &press);
    }
    std::string typable;
    for (char byte : bytes) {
        if (!(byte == '\t' || static_cast<unsigned char>(byte) < ' ' || byte == '\x7f'))
            typable += byte;
    }
    EXPECT_EQ(pane.GetText(), typable);

    pane.SetText("a\xa0"
                 "b\r\nc");
    pane.selectAll();
    pane.copy();
    EXPECT_EQ(ToBytes(QApplication::clipboard()->text()), "a\xa0"
                                                          "b\nc");
}

// A blank does not find a no-break space, and a no-break space finds itself.
TEST(ResultsPane, SearchesTheBytesItHolds) {
    scenario::RecordingServices services;
    ResultsPane pane(nullptr);
    pane.SetText("a\xa0"
                 "b c\r\n\xa0");
    pane.FindNext(ToQString(" "), services);
    EXPECT_EQ(pane.textCursor().selectionStart(), 3);
    pane.FindNext(ToQString("\xa0"), services);
    EXPECT_EQ(pane.textCursor().selectionStart(), 6);
    EXPECT_TRUE(services.messages.empty());
}

// What the user and the program can see of a pane after an operation.
struct PaneState {
    std::string text;
    std::string raw; // the document's characters, UTF-8

    int caret;
    int anchor;
    int left;
    int top;
    bool undo;
    bool redo;
    bool operator==(const PaneState&) const = default;
};

PaneState StateOf(const ResultsPane& pane) {
    return {pane.GetText(),
            pane.document()->toRawText().toStdString(),
            pane.textCursor().position(),
            pane.textCursor().anchor(),
            pane.horizontalScrollBar()->value(),
            pane.verticalScrollBar()->value(),
            pane.document()->isUndoAvailable(),
            pane.document()->isRedoAvailable()};
}

void PrintTo(const PaneState& state, std::ostream* out) {
    *out << testing::PrintToString(state.text) << " raw " << testing::PrintToString(state.raw)
         << " caret " << state.caret << " anchor " << state.anchor << " scrolled " << state.left
         << "," << state.top << " undo " << state.undo << " redo " << state.redo;
}

std::string LongText() {
    std::string text;
    for (int n = 0; n < 120; ++n)
        text +=
            "line " + std::to_string(n) + std::string(static_cast<std::size_t>(n), '-') + "\r\n";
    return text + "last";
}

struct AppendRow {
    const char* name;
    std::vector<Step> state;
    bool scrolled = false;
};

const AppendRow kAppendStates[] = {
    {"empty pane", {}},
    {"text without break", {Set("Found CRC-8:")}},
    {"text ending with a break", {Set("Found CRC-8:\r\n")}},
    {"caret in the middle", {Set("abc\r\ndef"), Select(5, 5)}},
    {"selection forward", {Set("abc\r\ndef"), Select(1, 6)}},
    {"selection backward", {Set("abc\r\ndef"), Select(6, 1)}},
    {"caret at the end", {Set("abc\r\ndef"), Select(7, 7)}},
    {"scrolled down and right", {Set(LongText()), Select(300, 310), Scroll(40, 60)}, true},
    {"scrolled to the end", {Set(LongText()), Scroll(1000, 1000)}, true},
    {"typed text to undo", {Set("ab"), Select(1, 1), Type(u'x'), Type(u'y')}},
    {"typed line break", {Set("ab"), Select(2, 2), Type(u'\r')}},
    {"no-break space set",
     {Set("a\xA0"
          "b")}},
    {"no-break space typed", {Set("ab"), Type(u'\u00A0')}},
    {"emptied by the user", {Set("a"), Select(0, 1), Type(u'\b')}},
    {"NUL inserted", {Set("ab"), Select(1, 1), Insert(std::u16string(u"x\0y", 3))}},
    {"character outside the code page inserted", {Set("ab"), Insert(u"\u0100")}},
};

const char* const kAppended[] = {
    "\r\nInit: 00, Polynom: 18",
    "\r\nInit: 00, Polynom: 18\r\nInit: 00, Polynom: 19",
    "",
    "tail",
    "a\rb\nc\r\n",
    "\r\n\xA0\x81",
};

// Appending gives exactly what setting the text read from the pane with the addition does,
// for every state a pane can be in, and again for a second addition after it.
TEST(ResultsPane, AppendingIsSettingTheTextWithTheAddition) {
    for (const auto& row : kAppendStates) {
        for (const char* appended : kAppended) {
            SCOPED_TRACE(std::string(row.name) + " + " + testing::PrintToString(appended));
            ResultsPane literal(nullptr);
            ResultsPane append(nullptr);
            for (ResultsPane* pane : {&literal, &append}) {
                pane->resize(300, 200);
                pane->show();
                for (const auto& step : row.state)
                    step(*pane);
            }
            ASSERT_EQ(StateOf(literal), StateOf(append));
            ASSERT_EQ(row.scrolled, StateOf(append).top > 0 && StateOf(append).left > 0);
            for (int round = 0; round < 2; ++round) {
                literal.SetText(literal.GetText() + appended);
                append.AppendText(appended);
                EXPECT_EQ(StateOf(literal), StateOf(append)) << "round " << round;
            }
        }
    }
}

// A NUL ends the text SetText takes, in the addition and after it.
TEST(ResultsPane, AppendingStopsAtNul) {
    const std::string appended("x\0y", 3);
    ResultsPane literal(nullptr);
    ResultsPane append(nullptr);
    literal.SetText("a");
    append.SetText("a");
    literal.SetText(literal.GetText() + appended);
    append.AppendText(appended);
    EXPECT_EQ(append.GetText(), "ax");
    EXPECT_EQ(StateOf(literal), StateOf(append));
}

// The finder's way of printing a match on a line of its own.
TEST(ResultsPane, AppendingAfterALineBreakIsAddLineThenSetText) {
    const std::pair<const char*, Step> starts[] = {
        {"empty", Set("")},
        {"text without break", Set("Found CRC-8:")},
        {"text ending with a break", Set("Found CRC-8:\r\n")},
        {"typed line break", TypeLineBreak(Qt::ShiftModifier)},
    };
    for (const auto& [name, start] : starts) {
        SCOPED_TRACE(name);
        ResultsPane literal(nullptr);
        ResultsPane append(nullptr);
        start(literal);
        start(append);
        literal.AddLine("");
        literal.SetText(literal.GetText() + "Init: 00, Polynom: 18");
        append.AppendText("\r\nInit: 00, Polynom: 18");
        EXPECT_EQ(StateOf(literal), StateOf(append));
    }
}

void Commit(ResultsPane& pane, const QString& committed, const QString& preedit = {}) {
    QInputMethodEvent event(preedit, {});
    event.setCommitString(committed);
    QApplication::sendEvent(&pane, &event);
}

struct CommitRow {
    const char* name;
    std::u16string committed;
    const char* text;
};

const CommitRow kCommitRows[] = {
    {"omega", u"\u03A9", "x?"},
    {"line separator", u"\u2028", "x?"},
    {"paragraph separator", u"\u2029", "x?"},
    {"surrogate pair", u"\U0001F600", "x?"},
    {"code page letters", u"\u00E9\u20AC", "x\xE9\x80"},
    {"mixed", u"a\u03A9b", "xa?b"},
};

// Text an input method commits is typed as key text is: the pane shows what it holds, a
// character outside the code page as "?" that a search for "?" finds, and no line break.
TEST(ResultsPane, TypesInputMethodText) {
    for (const auto& row : kCommitRows) {
        SCOPED_TRACE(row.name);
        scenario::RecordingServices services;
        ResultsPane pane(nullptr);
        pane.SetText("x");
        pane.moveCursor(QTextCursor::End);
        Commit(pane, QString::fromStdU16String(row.committed));
        EXPECT_EQ(pane.GetText(), row.text);
        EXPECT_EQ(pane.toPlainText(), ToQString(row.text));
        EXPECT_EQ(pane.document()->blockCount(), 1);
        pane.FindNext(QStringLiteral("?"), services);
        const auto question = std::string(row.text).find('?');
        if (question == std::string::npos) {
            EXPECT_EQ(services.messages.size(), 1U);
        } else {
            EXPECT_EQ(pane.textCursor().selectionStart(), static_cast<int>(question));
            EXPECT_TRUE(services.messages.empty());
        }
    }
}

// The text being composed is shown until it is committed, and is never part of the text.
TEST(ResultsPane, ShowsTheInputMethodsComposition) {
    ResultsPane pane(nullptr);
    pane.SetText("x");
    pane.moveCursor(QTextCursor::End);
    Commit(pane, {}, QStringLiteral("\u03C9"));
    EXPECT_EQ(pane.textCursor().block().layout()->preeditAreaText(), QStringLiteral("\u03C9"));
    Commit(pane, QStringLiteral("\u03A9"), QStringLiteral("k"));
    EXPECT_EQ(pane.textCursor().block().layout()->preeditAreaText(), QStringLiteral("k"));
    Commit(pane, QStringLiteral("a"));
    EXPECT_EQ(pane.textCursor().block().layout()->preeditAreaText(), QString());
    EXPECT_EQ(pane.GetText(), "x?a");
}

// Typing, by key or by input method, scrolls a long line so that the caret stays in view.
TEST(ResultsPane, KeepsTheCaretInViewWhileTyping) {
    const std::function<void(ResultsPane&)> typing[] = {
        [](ResultsPane& pane) { Type(u'0')(pane); },
        [](ResultsPane& pane) { Commit(pane, QStringLiteral("0")); },
    };
    for (const auto& type : typing) {
        ResultsPane pane(nullptr);
        pane.resize(300, 200);
        pane.show();
        for (int n = 0; n < 200; ++n) {
            type(pane);
            ASSERT_TRUE(pane.viewport()->rect().contains(pane.cursorRect())) << "after " << n;
        }
        EXPECT_GT(pane.horizontalScrollBar()->value(), 0);
        EXPECT_EQ(pane.GetText(), std::string(200, '0'));
    }
}

// A commit that names a range replaces it, after the selection, as one step of the history.
TEST(ResultsPane, ACommitReplacesTheRangeItNames) {
    ResultsPane pane(nullptr);
    pane.SetText("abc");
    pane.moveCursor(QTextCursor::End);
    QInputMethodEvent before(QString(), {});
    before.setCommitString(QStringLiteral("X"), -1, 1);
    QApplication::sendEvent(&pane, &before);
    EXPECT_EQ(pane.GetText(), "abX");
    EXPECT_EQ(pane.textCursor().position(), 3);

    Select(1, 2)(pane);
    QInputMethodEvent withSelection(QString(), {});
    withSelection.setCommitString(QStringLiteral("\u00e9Y"), -1, 1);
    QApplication::sendEvent(&pane, &withSelection);
    EXPECT_EQ(pane.GetText(), "\xe9YX");
    EXPECT_EQ(pane.textCursor().position(), 2);
    pane.undo();
    EXPECT_EQ(pane.GetText(), "abX");
}

// The tools' writes are no edits of the user's: after each, Ctrl+Z and Ctrl+Shift+Z change
// nothing, the user's typing before it included.
TEST(ResultsPane, AToolsWriteEndsTheUndoHistory) {
    const std::pair<const char*, Step> writes[] = {
        {"clear", kClear},
        {"add", Add("x")},
        {"replace", Replace(0, "x")},
        {"set", Set("x")},
        {"append", [](ResultsPane& pane) { pane.AppendText("x"); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        ResultsPane pane(nullptr);
        pane.SetText("a\r\nb");
        pane.moveCursor(QTextCursor::End);
        Type(u'c')(pane);
        write(pane);
        const std::string written = pane.GetText();
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                                      Qt::ControlModifier | Qt::ShiftModifier}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, modifiers);
            QApplication::sendEvent(&pane, &press);
            EXPECT_EQ(pane.GetText(), written);
        }
        // The user's own typing after it is undone as before.
        pane.moveCursor(QTextCursor::End);
        Type(u'd')(pane);
        pane.undo();
        EXPECT_EQ(pane.GetText(), written);
    }
}

// A tool's write at or after an end of the user's selection leaves the selection as it was, so
// Find Next, which starts after the selection, finds the tool's output.
TEST(ResultsPane, AToolsWriteDoesNotStretchTheSelection) {
    scenario::RecordingServices services;
    ResultsPane pane(nullptr);
    pane.SetText("abc");
    Select(1, 3)(pane);
    pane.AddLine("abc");
    EXPECT_EQ(pane.textCursor().anchor(), 1);
    EXPECT_EQ(pane.textCursor().position(), 3);
    pane.FindNext(QStringLiteral("abc"), services);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(pane.textCursor().selectionStart(), 4);

    // Selected backwards, up to the start of the line a tool then rewrites.
    pane.SetText("a\r\nb\r\nc");
    Select(2, 0)(pane);
    pane.ReplaceLine(1, "xyz");
    EXPECT_EQ(pane.textCursor().anchor(), 2);
    EXPECT_EQ(pane.textCursor().position(), 0);
    // A selection reaching past the line moves with the text behind it.
    Select(0, 7)(pane);
    pane.ReplaceLine(1, "b");
    EXPECT_EQ(pane.textCursor().selectedText(), QStringLiteral("a\u2029b\u2029c"));
}

// The scroll bars are always shown, and greyed out while there is nothing to scroll.
TEST(ResultsPane, ScrollBarsAreDisabledWhileNotNeeded) {
    ResultsPane pane(nullptr);
    pane.resize(300, 200);
    pane.show();
    const auto enabled = [&pane] {
        QCoreApplication::processEvents();
        EXPECT_TRUE(pane.horizontalScrollBar()->isVisible());
        EXPECT_TRUE(pane.verticalScrollBar()->isVisible());
        return std::pair{pane.horizontalScrollBar()->isEnabled(),
                         pane.verticalScrollBar()->isEnabled()};
    };
    EXPECT_EQ(enabled(), std::pair(false, false));
    pane.SetText(std::string(200, '0'));
    EXPECT_EQ(enabled(), std::pair(true, false));
    for (int n = 0; n < 40; ++n)
        pane.AddLine("1");
    EXPECT_EQ(enabled(), std::pair(true, true));
    pane.Clear();
    EXPECT_EQ(enabled(), std::pair(false, false));
}

} // namespace
} // namespace kelvo
