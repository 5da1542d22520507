#include "ui/results_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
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

} // namespace
} // namespace kelvo
