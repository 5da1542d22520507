#include "ui/edit_box.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "ui/error_boundary.h"

namespace kelvo {
namespace {

void Type(QWidget* box, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
    }
}

// What a change handler saw: the text and the caret when it ran.
struct Seen {
    std::string text;
    int caret;
    bool operator==(const Seen&) const = default;
};

class EditBoxTest : public ::testing::Test {
  protected:
    EditBoxTest() : box(nullptr, "probe") {
        QObject::connect(&box, &EditBox::changed, &box, [this] {
            seen.push_back({box.Bytes(), box.cursorPosition()});
        });
    }
    EditBox box;
    std::vector<Seen> seen;
};

TEST_F(EditBoxTest, AssignmentRunsTheHandlerOnceWithTheCaretAtTheStart) {
    box.Assign("ab");
    box.Assign("ab");
    box.Assign("abc");
    EXPECT_EQ(seen, (std::vector<Seen>{{"ab", 0}, {"abc", 0}}));
}

TEST_F(EditBoxTest, AHandlerThatRewritesItsBoxRunsNestedBeforeTheAssignmentReturns) {
    std::vector<std::string> order;
    QObject::connect(&box, &EditBox::changed, &box, [&] {
        order.push_back("enter " + box.Bytes());
        if (box.Bytes() == "dirty")
            box.Assign("clean");
        order.push_back("leave " + box.Bytes());
    });
    box.Assign("dirty");
    EXPECT_EQ(order, (std::vector<std::string>{"enter dirty", "enter clean", "leave clean",
                                               "leave clean"}));
}

TEST_F(EditBoxTest, CodeIgnoresLimitReadOnlyAndUpperCase) {
    box.SetLengthLimit(2);
    box.SetUpperCase(true);
    box.setReadOnly(true);
    box.Assign("abcdef");
    EXPECT_EQ(box.Bytes(), "abcdef");
    EXPECT_EQ(box.cursorPosition(), 0);
    EXPECT_FALSE(box.hasSelectedText());
}

TEST_F(EditBoxTest, UpperCaseConvertsTypedAndPastedText) {
    box.SetUpperCase(true);
    Type(&box, QStringLiteral("ff\u00e4"));
    EXPECT_EQ(box.Bytes(), "FF\xc4");
    // A paste converts the whole resulting text, also what code had put there.
    box.Assign("ab");
    box.setCursorPosition(2);
    box.PasteText(QStringLiteral("cd"));
    EXPECT_EQ(box.Bytes(), "ABCD");
    // Without its upper-case letter in the code page a character keeps its case.
    box.Assign("");
    Type(&box, QStringLiteral("\u00b5"));
    EXPECT_EQ(box.Bytes(), "\xb5");
}

struct RewritingPaste {
    const char* where;
    const char* assigned;
    const char* typed; // at the end, before the paste
    int start;
    int length;
    const char* pasted;
    const char* result;
};

const RewritingPaste kRewritingPastes[] = {
    {"at the end", "4a", "", 2, 0, "42", "4A42"},
    {"at the start", "4a", "", 0, 0, "b", "B4A"},
    {"over a selection", "4a4b", "", 2, 2, "43", "4A43"},
    {"after typing", "4a", "c", 3, 0, "d", "4ACD"},
};

// A paste whose upper case reaches text assigned by code is undone in one step, to the text and
// caret it started from; typing before it stays a step of its own.
TEST_F(EditBoxTest, APasteThatRewritesTheTextIsUndoneInOneStep) {
    box.SetUpperCase(true);
    for (const auto& row : kRewritingPastes) {
        SCOPED_TRACE(row.where);
        box.Assign(row.assigned);
        box.end(false);
        Type(&box, QString::fromLatin1(row.typed));
        box.setSelection(row.start, row.length);
        const QString before = box.text();
        const int caretBefore = box.cursorPosition();
        box.PasteText(QString::fromLatin1(row.pasted));
        ASSERT_EQ(box.Bytes(), row.result);
        seen.clear();

        box.Undo();
        EXPECT_EQ(box.text(), before);
        EXPECT_EQ(box.cursorPosition(), caretBefore);
        EXPECT_EQ(box.selectedText().size(), row.length);
        EXPECT_EQ(seen.size(), 1U);
        box.Undo();
        EXPECT_EQ(box.Bytes(), row.assigned);
        box.Redo();
        box.Redo();
        EXPECT_EQ(box.Bytes(), row.result);
    }
}

TEST_F(EditBoxTest, TypedCharactersOutsideTheCodePageBecomeQuestionMarks) {
    Type(&box, QStringLiteral("a\u0416\u20ac"));
    EXPECT_EQ(box.Bytes(), "a?\x80");
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(EditBoxTest, APasteIsOneChangeAndARefusedOneNone) {
    box.SetLengthLimit(4);
    box.PasteText(QStringLiteral("abc"));
    box.PasteText(QStringLiteral("de"));
    EXPECT_EQ(seen, (std::vector<Seen>{{"abc", 3}}));
    EXPECT_EQ(box.cursorPosition(), 3);
}

TEST_F(EditBoxTest, APasteOfTheSameCharactersOverTheSelectionIsStillAChange) {
    box.Assign("31");
    box.setSelection(0, 2);
    box.PasteText(QStringLiteral("31"));
    // Pasting nothing at the caret is no change.
    box.setCursorPosition(1);
    box.PasteText(QString());
    EXPECT_EQ(seen, (std::vector<Seen>{{"31", 0}, {"31", 2}}));
}

// One key press and what a box holding `before` holds after it.
struct KeyRow {
    const char* what;
    int limit;
    bool upper;
    const char* before;
    const char16_t* text;
    Qt::KeyboardModifiers modifiers;
    const char* after;
};

const KeyRow kKeyRows[] = {
    {"soft hyphen", 0, false, "A", u"\u00ad", Qt::NoModifier, "A\xad"},
    {"soft hyphen past the limit", 1, false, "A", u"\u00ad", Qt::NoModifier, "A"},
    {"undefined byte 81", 0, false, "", u"\u0081", Qt::NoModifier, "\x81"},
    {"undefined byte 8D", 0, false, "", u"\u008d", Qt::NoModifier, "\x8d"},
    {"undefined byte 8F", 0, false, "", u"\u008f", Qt::NoModifier, "\x8f"},
    {"undefined byte 90", 0, false, "", u"\u0090", Qt::NoModifier, "\x90"},
    {"undefined byte 9D", 0, false, "", u"\u009d", Qt::NoModifier, "\x9d"},
    {"AltGr as Ctrl+Alt", 0, false, "", u"\u20ac", Qt::ControlModifier | Qt::AltModifier, "\x80"},
    {"AltGr in upper case", 0, true, "", u"\u00e4", Qt::ControlModifier | Qt::AltModifier, "\xc4"},
    {"AltGr past the limit", 1, false, "A", u"@", Qt::ControlModifier | Qt::AltModifier, "A"},
    {"emoji is one character", 0, false, "", u"\U0001F600", Qt::NoModifier, "?"},
    {"emoji past the limit", 1, false, "A", u"\U0001F600", Qt::NoModifier, "A"},
    {"private use", 0, false, "", u"\ue000", Qt::NoModifier, "?"},
    {"Ctrl+letter types nothing", 0, false, "x", u"\u0001", Qt::ControlModifier, "x"},
    {"Ctrl with a letter's text types nothing", 0, false, "x", u"a", Qt::ControlModifier, "x"},
};

// Every key that types text goes through the box's own rules: the code page, the limit and upper
// case; command keys type nothing.
TEST_F(EditBoxTest, EveryTypedCharacterObeysTheBoxRules) {
    for (const auto& row : kKeyRows) {
        SCOPED_TRACE(row.what);
        EditBox keyed(nullptr, "keyed");
        keyed.SetLengthLimit(row.limit);
        keyed.SetUpperCase(row.upper);
        keyed.Assign(row.before);
        keyed.setCursorPosition(static_cast<int>(keyed.text().size()));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, row.modifiers,
                        QString::fromUtf16(row.text));
        QApplication::sendEvent(&keyed, &press);
        EXPECT_EQ(keyed.Bytes(), row.after);
    }
}

// The write-back moves the caret to the end when the selection starts at 0, whichever end the
// caret is at, and leaves nothing selected.
TEST_F(EditBoxTest, WriteBackReadsTheSelectionStart) {
    box.Assign("abcd");
    box.setSelection(0, 2);
    box.WriteBack("abcd");
    EXPECT_EQ(box.cursorPosition(), 4);
    EXPECT_FALSE(box.hasSelectedText());
    box.setSelection(1, 2);
    box.WriteBack("abcd");
    EXPECT_EQ(box.selectionStart(), 1);
    EXPECT_EQ(box.selectedText().size(), 2);
}

struct BoxTextRow {
    const char* error;
    const char* shown;
};
constexpr BoxTextRow kBoxTexts[] = {
    {"'$' is not a valid integer value", "'$' is not a valid integer value."},
    {"Floating point overflow", "Floating point overflow."},
    {"ends in a stop.", "ends in a stop."},
    {"ends in a bang!", "ends in a bang!"},
    {"", ""},
};

void Press(QWidget* box, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(box, &press);
}

// An edit of the user's on a box that holds a long text, with the caret or selection it starts
// from: `start` and `length` select, a length of 0 places the caret at `start`.
struct LargeEditRow {
    const char* what;
    int start;
    int length;
    std::function<void(EditBox&)> edit;
};

const QString kLongTail(300'000, QLatin1Char('t'));
const QString kLongPaste(200'000, QLatin1Char('p'));

const LargeEditRow kLargeEdits[] = {
    {"paste before a long tail", 10, 0, [](EditBox& box) { box.PasteText(kLongPaste); }},
    {"paste over a long selection", 10, 150'000, [](EditBox& box) { box.PasteText("pp"); }},
    {"backspace on a long selection", 5, 100'000,
     [](EditBox& box) { Press(&box, Qt::Key_Backspace); }},
    {"cut of a long selection", 7, 200'000,
     [](EditBox& box) { Press(&box, Qt::Key_X, Qt::ControlModifier); }},
    {"typing over a long selection", 1, 100'000, [](EditBox& box) { Type(&box, "q"); }},
    {"deleting a long word", 250'000, 0,
     [](EditBox& box) { Press(&box, Qt::Key_Backspace, Qt::ControlModifier); }},
};

// Every edit is undone to the text and caret it started from and redone to its result, each as
// one change; a small edit made after a large one is undone first.
TEST_F(EditBoxTest, LargeEditsAreUndoneAndRedoneWhole) {
    for (const auto& row : kLargeEdits) {
        SCOPED_TRACE(row.what);
        box.Assign((QStringLiteral("0123456789") + kLongTail).toStdString());
        const QString start = box.text();
        if (row.length > 0)
            box.setSelection(row.start, row.length);
        else
            box.setCursorPosition(row.start);
        row.edit(box);
        const QString edited = box.text();
        const int editedCaret = box.cursorPosition();
        ASSERT_NE(edited, start);
        Type(&box, "x");
        seen.clear();

        Press(&box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box.text(), edited);
        Press(&box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box.text(), start);
        EXPECT_EQ(box.selectionStart(), row.length > 0 ? row.start : -1);
        EXPECT_EQ(box.selectedText().size(), row.length);
        if (row.length == 0) {
            EXPECT_EQ(box.cursorPosition(), row.start);
        }
        Press(&box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(box.text(), edited);
        EXPECT_EQ(box.cursorPosition(), editedCaret);
        EXPECT_EQ(seen.size(), 3U);
    }
}

void Commit(QWidget* box, const QString& committed, int replaceFrom = 0, int replaceLength = 0) {
    QInputMethodEvent event(QString(), {});
    event.setCommitString(committed, replaceFrom, replaceLength);
    QApplication::sendEvent(box, &event);
}

// An input method's commit into a box holding `before`, with `selected` characters selected
// from `caret`, and what the box then holds and where its caret stands.
struct CommitRow {
    const char* what;
    int limit;
    bool upper;
    const char* before;
    int caret;
    int selected;
    const char16_t* committed;
    int replaceFrom;
    int replaceLength;
    const char* after;
    int caretAfter;
};

const CommitRow kCommitRows[] = {
    {"at the caret", 0, false, "ab", 1, 0, u"x", 0, 0, "axb", 2},
    {"over the character before the caret", 0, false, "ab", 2, 0, u"X", -1, 1, "aX", 2},
    {"over the character after the caret", 0, false, "abc", 1, 0, u"XY", 0, 1, "aXYc", 3},
    {"a range and no text deletes", 0, false, "abc", 1, 0, u"", 0, 1, "ac", 1},
    {"a range from before the start", 0, false, "abc", 1, 0, u"X", -3, 2, "Xc", 1},
    {"a range past the end", 0, false, "abc", 2, 0, u"X", 0, 5, "abX", 3},
    {"over the selection", 0, false, "abcd", 1, 2, u"X", 0, 0, "aXd", 2},
    {"the selection, then the range", 0, false, "abcd", 2, 2, u"Q", -1, 1, "aQ", 2},
    {"the selection, then a range before it", 0, false, "abcd", 3, 1, u"X", -3, 1, "Xbc", 1},
    {"the selection, then a range after it", 0, false, "abcd", 0, 1, u"X", 1, 1, "bXd", 2},
    {"up to the limit", 7, false, "123456", 6, 0, u"78", 0, 0, "1234567", 7},
    {"a full box", 3, false, "abc", 3, 0, u"d", 0, 0, "abc", 3},
    {"a full box, one replaced", 3, false, "abc", 3, 0, u"de", -1, 1, "abd", 3},
    {"the limit over the selection", 4, false, "abcd", 0, 2, u"xyz", 0, 0, "xycd", 2},
    {"upper case", 0, true, "", 0, 0, u"\u00e9a", 0, 0, "\xc9\x41", 2},
    {"the code page", 0, false, "", 0, 0, u"\u03a9\u20ac", 0, 0, "?\x80", 2},
};

// A commit is typing: the range it names is replaced, and it goes in up to the limit in the
// code page and case of the box.
TEST_F(EditBoxTest, AnInputMethodsCommitReplacesItsRangeUpToTheLimit) {
    for (const auto& row : kCommitRows) {
        SCOPED_TRACE(row.what);
        EditBox committed(nullptr, "committed");
        committed.SetLengthLimit(row.limit);
        committed.SetUpperCase(row.upper);
        committed.Assign(row.before);
        committed.setSelection(row.caret, row.selected);
        Commit(&committed, QString::fromUtf16(row.committed), row.replaceFrom, row.replaceLength);
        EXPECT_EQ(committed.Bytes(), row.after);
        EXPECT_EQ(committed.cursorPosition(), row.caretAfter);
    }
}

// A commit is the key press of a dead key or compose sequence: it runs the key-down handlers
// before the change handler, and is undone as typing is.
TEST_F(EditBoxTest, AnInputMethodsCommitIsAKeyPress) {
    std::vector<std::string> order;
    QObject::connect(&box, &EditBox::keyPressed, &box, [&] { order.push_back("key"); });
    QObject::connect(&box, &EditBox::changed, &box, [&] { order.push_back("change"); });
    Commit(&box, QStringLiteral("\u00e9"));
    EXPECT_EQ(order, (std::vector<std::string>{"key", "change"}));
    EXPECT_EQ(box.Bytes(), "\xe9");
    box.Undo();
    EXPECT_EQ(box.Bytes(), "");

    // Over the selection and the character before it, still one change.
    box.Assign("abcd");
    box.setSelection(2, 2);
    seen.clear();
    Commit(&box, QStringLiteral("Q"), -1, 1);
    EXPECT_EQ(seen, (std::vector<Seen>{{"aQ", 2}}));

    EditBox readOnly(nullptr, "readOnly");
    readOnly.Assign("ab");
    readOnly.setReadOnly(true);
    readOnly.setCursorPosition(2);
    Commit(&readOnly, QStringLiteral("X"), -1, 1);
    EXPECT_EQ(readOnly.Bytes(), "ab");
}

TEST(ErrorBox, AddsAFullStopAfterCharactersThatSortAfterIt) {
    for (const auto& row : kBoxTexts) {
        SCOPED_TRACE(row.error);
        EXPECT_EQ(ErrorBoxText(row.error), row.shown);
    }
}

} // namespace
} // namespace kelvo

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
