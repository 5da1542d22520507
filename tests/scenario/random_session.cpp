// kelvo-random-session [SEED] [ACTIONS]: drives fresh windows with random typing, pasting,
// clicking and pressing on every control, and after each action checks that the program
// answered in time, showed only its own messages and kept its invariants.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolButton>
#include <cstdio>
#include <random>
#include <regex>

#include "app/application_look.h"
#include "app/heap_tuning.h"
#include "core/checksum_panel/panel_checksums.h"
#include "core/digit_filters.h"
#include "core/hex_text.h"
#include "core/number_text.h"
#include "core/pixel_codes.h"
#include "scenario_runner.h"
#include "ui/checksum_panel.h"
#include "ui/click_label.h"
#include "ui/column_graphics.h"
#include "ui/edit_box.h"
#include "ui/link_label.h"
#include "ui/rectangle_shape.h"
#include "ui/results_pane.h"

namespace kelvo::scenario {
namespace {

// Each step of an action must finish within this many milliseconds. The clock also covers the
// events the step queued, because Perform ends by processing them.
constexpr qint64 kActionBoundMs = 5000;
// This looser bound applies to a paste step whose text is over 4096 bytes. Random pastes stay at
// 600 bytes or fewer, so only the megabyte pastes get it.
constexpr qint64 kLongPasteBoundMs = 30000;
// Each long paste is 1 << 20 = 1048576 hex digits.
constexpr std::size_t kLongPaste = 1 << 20;
// When sEditNumber holds more than 64 characters, sButton3 is skipped if ExpandedLength is above
// these 65536 digits.
constexpr std::size_t kLongestRandomExpansion = 1 << 16;

// The texts the program's own message boxes can show.
const std::regex kOwnMessages(
    "error: '[\\s\\S]*' is not a valid (integer|floating point) value\\.|"
    "error: Floating point division by zero\\.|error: Invalid floating point operation\\.|"
    "error: Floating point overflow\\.|info: Not 8 bits!|info: Could not find \"[\\s\\S]*\"|"
    "info: The expanded data would be longer than 4194304 digits\\.");

// Holds the program under test in runner_, the names of the controls it may act on, and a model of
// the two pixel editors. CheckInvariants compares the screen against that model after every step.
class Session {
  public:
    // Gathers the target names once from the main form. random_ and runner_ are built before this
    // body runs, so the windows already exist here.
    explicit Session(unsigned seed) : random_(seed) {
        const TMainForm& form = *runner_.GetWindows().MainForm;
        for (const EditBox* box : form.findChildren<EditBox*>())
            boxes_.push_back(box->objectName().toStdString());
        // TextReciveUDP is added by name, so typing, keys, pastes and selections reach it as well.
        boxes_.push_back("TextReciveUDP");
        for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
            // A button whose top-level window is some other window under the form is left out.
            if (button->window() == &form)
                buttons_.push_back(button->objectName().toStdString());
        }
        // ClickLabels go into the same list as buttons, so they are clicked with a press and a
        // release.
        for (const ClickLabel* label : form.findChildren<ClickLabel*>())
            buttons_.push_back(label->objectName().toStdString());
        // sWebLabel1 is added by name to the clickable targets.
        buttons_.push_back("sWebLabel1");
        for (const RectangleShape* shape : form.findChildren<RectangleShape*>())
            shapes_.push_back(shape->objectName().toStdString());
    }

    // Runs the actions; returns an empty text, or what went wrong.
    std::string Run(int actions) {
        // An action is one or more steps. It can also be no step at all when NextAction skips a
        // click, and it still counts toward the total.
        for (int n = 0; n < actions; ++n) {
            std::vector<Step> steps = NextAction(n);
            for (const Step& step : steps) {
                // Each step is timed on its own, so the five steps of a long paste are bounded one
                // by one, not as a whole.
                QElapsedTimer clock;
                clock.start();
                try {
                    runner_.Perform(step);
                } catch (const std::exception& error) {
                    // Any exception from Perform ends the run, with the action's description in
                    // front of the error text.
                    return Describe(n, step) + ": " + error.what();
                }
                const qint64 took = clock.elapsed();
                // Only the paste step's own text picks the looser bound. The Ctrl+Z, select and
                // Backspace that follow a megabyte paste still get 5000 ms.
                const bool longPaste = step.verb == "paste" && step.args[1].value.size() > 4096;
                if (took > (longPaste ? kLongPasteBoundMs : kActionBoundMs))
                    return Describe(n, step) + ": took " + std::to_string(took) + " ms";
                // longest_ and longestStep_ keep the slowest normal step for the summary line.
                // Long pastes are kept apart in longestPaste_.
                if (!longPaste && took > longest_) {
                    longest_ = took;
                    longestStep_ = Describe(n, step);
                }
                if (longPaste)
                    longestPaste_ = std::max(longestPaste_, took);
                // Invariants are checked after every step, even in the middle of an action.
                if (std::string broken = CheckInvariants(step); !broken.empty())
                    return Describe(n, step) + ": " + broken;
            }
        }
        // An empty text means every action passed.
        return {};
    }

    // These are public so main can print them in the summary.
    qint64 longest_ = 0;
    qint64 longestPaste_ = 0;
    std::string longestStep_;
    // Counts the megabyte pastes started, at most 4, and picks the next target for NextAction.
    int longPastes_ = 0;

  private:
    // Quoted arguments are shown as their byte count, so a megabyte paste or binary text cannot
    // flood the failure line. For example, a 12-byte paste shows as action 7 (paste sEditNumber 12
    // bytes).
    static std::string Describe(int n, const Step& step) {
        std::string text = "action " + std::to_string(n) + " (" + step.verb;
        for (const Token& arg : step.args)
            text += " " + (arg.quoted ? std::to_string(arg.value.size()) + " bytes" : arg.value);
        return text + ")";
    }

    // Picks by taking the random number modulo the list size, so the list must hold at least one
    // name.
    const std::string& Pick(const std::vector<std::string>& names) {
        return names[random_() % names.size()];
    }

    // The length is 1 to maxLength bytes. Each byte is, half the time, one of the 26 characters of
    // hexish; otherwise it is any byte from 1 to 255. So the text never holds a zero byte.
    std::string RandomBytes(std::size_t maxLength) {
        std::string text(1 + random_() % maxLength, ' ');
        const char* hexish = "0123456789abcdefABCDEF ,.-";
        for (char& c : text) {
            const unsigned kind = random_() % 4;
            c = kind < 2 ? hexish[random_() % 26] : static_cast<char>(1 + random_() % 255);
        }
        return text;
    }

    static Step Make(const std::string& verb, std::vector<Token> args) {
        return {0, verb, std::move(args)};
    }
    static Token Word(std::string value) { return {std::move(value), false}; }
    static Token Text(std::string value) { return {std::move(value), true}; }

    // Looks the name up across all windows. The callers here pass only names they treat as
    // EditBoxes and dereference the result.
    [[nodiscard]] EditBox* Box(const char* name) const {
        return qobject_cast<EditBox*>(runner_.FindControl(name));
    }

    // The data length "_" would make: the data grows quickly, and the later actions on it too
    // are kept to a size a person would work on.
    [[nodiscard]] std::size_t ExpandedLength() const {
        // For example, 10 data digits and a filler that keeps 2 digits give 10 * (2 + 1) = 30.
        const std::string filler = KeepHexDigits(Box("AdvEdit_AddChar")->Bytes());
        return Box("sEditNumber")->Bytes().size() * (filler.size() + 1);
    }

    // NextAction uses this to skip sButton3 on long data when a parameter cannot be read.
    [[nodiscard]] bool ParametersReadable() const {
        return runner_.GetWindows().MainForm->Checksums->EveryParameterReadable();
    }

    std::vector<Step> NextAction(int n) {
        static const char* kKeys[] = {"Backspace", "Delete", "Left",   "Right",  "Home", "End",
                                      "Ctrl+Z",    "Ctrl+X", "Ctrl+C", "Ctrl+V", "Tab",  "Enter",
                                      "F1",        "Escape", "Shift",  "Ctrl+F", "A",    "7"};
        // The roll is drawn on every action, including long-paste ones where it goes unused. Out
        // of 100, the ranges below give 27 type, 3 compose, 12 key, 8 paste, 6 select, 16 press,
        // 24 click, 2 find and 2 decimal.
        const unsigned roll = random_() % 100;
        // A few megabyte pastes into the long boxes, each cleared again by the next keys.
        if (n > 0 && n % 5000 == 2500 && longPastes_ < 4) {
            // This runs at actions 2500, 7500, 12500 and 17500, so all four happen only in a run
            // of more than 17500 actions. The targets follow in the order listed.
            ++longPastes_;
            const char* targets[] = {"sEditNumber", "AdvEditHexStr", "AdvEditString",
                                     "TextReciveUDP"};
            const std::string target = targets[longPastes_ - 1];
            std::string big(kLongPaste, ' ');
            for (char& c : big)
                c = "0123456789abcdef"[random_() % 16];
            // The caret goes to 0, so the paste lands at the start. After Ctrl+Z, the runner
            // clamps the select over 100000000 characters to the whole text, which Backspace then
            // deletes.
            return {Make("caret", {Word(target), Word("0")}),
                    Make("paste", {Word(target), Text(big)}),
                    Make("key", {Word(target), Word("Ctrl+Z")}),
                    Make("select", {Word(target), Word("0"), Word("100000000")}),
                    Make("key", {Word(target), Word("Backspace")})};
        }
        // Up to 8 random bytes are typed key by key.
        if (roll < 27)
            return {Make("type", {Word(Pick(boxes_)), Text(RandomBytes(8))})};
        if (roll < 30) {
            // A dead key or compose sequence, at times over the characters before the caret,
            // and at times with a composition shown first.
            const std::string& box = Pick(boxes_);
            std::vector<Step> steps;
            // Half the time a composition of 1 or 2 bytes is shown before the commit.
            if (random_() % 2 == 0)
                steps.push_back(Make("preedit", {Word(box), Text(RandomBytes(2))}));
            // from is 0, -1 or -2 characters from the caret, and the replaced length is 0 to 2. So
            // a commit can replace up to the two characters before the caret.
            const int from = -static_cast<int>(random_() % 3);
            steps.push_back(
                Make("commit", {Word(box), Text(RandomBytes(1 + random_() % 3)),
                                Word(std::to_string(from)), Word(std::to_string(random_() % 3))}));
            return steps;
        }
        if (roll < 42)
            return {Make("key", {Word(Pick(boxes_)), Word(kKeys[random_() % std::size(kKeys)])})};
        if (roll < 50)
            return {
                // Nine pastes in ten are up to 16 bytes; the others are up to 600.
                Make("paste", {Word(Pick(boxes_)), Text(RandomBytes(random_() % 10 ? 16 : 600))})};
        if (roll < 56) {
            // start is 0 to 19 and the length 0 to 7. A zero length becomes a plain caret move in
            // the runner.
            const std::string start = std::to_string(random_() % 20);
            return {Make("select",
                         {Word(Pick(boxes_)), Word(start), Word(std::to_string(random_() % 8))})};
        }
        if (roll < 72)
            return {Make("press", {Word(Pick(shapes_))})};
        if (roll < 96) {
            const std::string& button = Pick(buttons_);
            // With a malformed parameter "_" reports at every digit it adds, and the finder
            // sweeps every candidate: both are kept to the sizes a person would try them on.
            if (button == "sButton3" && Box("sEditNumber")->text().size() > 64 &&
                (!ParametersReadable() || ExpandedLength() > kLongestRandomExpansion))
                return {};
            // CheckBox1 is clicked on only one pick in twenty, and not while AdvEdit20 or
            // AdvEdit19 holds more than 64 characters. Short-circuiting means this extra random
            // draw is made only when CheckBox1 was picked.
            if (button == "CheckBox1" &&
                (random_() % 20 != 0 || Box("AdvEdit20")->text().size() > 64 ||
                 Box("AdvEdit19")->text().size() > 64))
                return {};
            // A click sends a press and then a release.
            return {Make("click", {Word(button)})};
        }
        if (roll < 98)
            return {Make("find", {Text(RandomBytes(3))})};
        // The separator is switched between comma and dot.
        return {Make("decimal", {Text(random_() % 2 ? "," : ".")})};
    }

    // Returns an empty text when the step left the program consistent, else what broke. Three
    // things are checked: the messages recorded since the last step, the data box against its
    // counter and checksums, and the pixel squares against the models kept here.
    std::string CheckInvariants(const Step& step) {
        RecordingServices& services = runner_.Services();
        // regex_match needs the whole message to match. The quoted parts use [\s\S]* because .
        // would not cross a line break.
        for (const std::string& message : services.messages) {
            if (!std::regex_match(message, kOwnMessages))
                return "a message box not of the program's own: " + message;
        }
        // The records are emptied each step, so the next check sees only that step's output. Tones
        // and openings are dropped unchecked.
        services.messages.clear();
        services.tones.clear();
        services.opened.clear();

        const TMainForm& form = *runner_.GetWindows().MainForm;
        const ChecksumPanel& checksums = *form.Checksums;
        const std::string data = checksums.sEditNumber->Bytes();
        if (data.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return "the data box holds more than hex digits";
        // For example, 12 hex digits must show as "Data: 12".
        if (checksums.sLabel2->text().toStdString() != "Data: " + std::to_string(data.size()))
            return "the digit counter does not count the data";
        // The XOR and the sum are compared only while the XOR box shows something.
        if (const std::string xorText = checksums.EDIT_XOR->Bytes(); !xorText.empty()) {
            if (xorText != XorOfBytes(data))
                return "the XOR does not match the data";
            const std::string sum = SumOfBytes(data);
            const std::string shown = checksums.sEdit1->Bytes();
            // While sSpeedButton1 is checked, the sum is expected in its inverted form.
            const bool inverted = checksums.sSpeedButton1->isChecked();
            if (shown != (inverted ? InvertHexByte(sum) : sum))
                return "the sum of bytes does not match the data";
        }

        // The pixel editors' squares show what was pressed, and their prints what they show.
        if (step.verb == "press" || step.verb == "click") {
            const std::string& name = step.args[0].value;
            // Names read ShapeRow_<row>_<column>: index 9 is the row digit, and from index 11
            // comes the column name. So ShapeRow_3_m2 toggles row 3, column 1.
            if (name.starts_with("ShapeRow_")) {
                cell_.Toggle(name[9] - '0', CellColumn(name.substr(11)));
                cellPrinted_ = true;
            } else if (name == "sButton2") {
                cell_.AllOff();
                cellPrinted_ = true;
            } else if (name == "sButton1") {
                cell_.InvertAll();
                cellPrinted_ = true;
            } else if (name.starts_with("Shape_") && std::isdigit(name[6])) {
                // Shape_ followed by a digit toggles that strip column, so Shape_17 toggles column
                // 17.
                strip_.Toggle(std::stoi(name.substr(6)));
            } else if (name == "sButton6") {
                strip_.InvertAll();
            } else if (name == "sButton7") {
                strip_.AllOff();
            } else if (name.starts_with("sLabel_C_")) {
                // sLabel_C_<n> sets the printed column count to n + 1, so sLabel_C_7 gives 8.
                columns_ = std::stoi(name.substr(9)) + 1;
            }
            // After each character-cell edit, TextReciveUDP must hold exactly the model's code
            // line followed by a CR LF.
            if (cellPrinted_ &&
                (name.starts_with("ShapeRow_") || name == "sButton1" || name == "sButton2")) {
                if (form.TextReciveUDP->GetText() != CellCodeLine(cell_.RowBytes()) + "\r\n")
                    return "the character cell printed something else than it shows";
            }
            if (name == "sButton8") {
                // The strip model gives one byte for each of the 32 columns, and the count picked
                // by sLabel_C_ goes along with them.
                std::array<std::uint8_t, 32> bytes{};
                for (int column = 0; column < 32; ++column)
                    bytes[static_cast<std::size_t>(column)] = strip_.ColumnByte(column);
                if (form.TextReciveUDP->GetText() != ColumnCodeText(bytes, columns_))
                    return "the column graphics printed something else than it shows";
            }
        }
        // This runs after every step, not only after presses, so a key or click elsewhere that
        // changes a square is caught too. Each of the 64 squares must be black exactly when the
        // model has it on.
        for (int row = 1; row <= 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                const auto* square = qobject_cast<RectangleShape*>(runner_.FindControl(
                    "ShapeRow_" + std::to_string(row) + "_" + kCellColumns[column]));
                if ((square->Fill() == Qt::black) != cell_.IsOn(row, column))
                    return "a square of the character cell shows the wrong state";
            }
        }
        return {};
    }

    // An unknown column name falls back to column 0.
    static int CellColumn(const std::string& name) {
        for (int column = 0; column < 8; ++column) {
            if (name == kCellColumns[column])
                return column;
        }
        return 0;
    }

    // The index in this list is the column number that CellGrid and the square names share.
    static constexpr const char* kCellColumns[] = {"m1", "m2", "m3", "1", "2", "3", "4", "5"};

    std::mt19937 random_;
    ScenarioRunner runner_;
    std::vector<std::string> boxes_;
    std::vector<std::string> buttons_;
    std::vector<std::string> shapes_;
    CellGrid cell_;
    // Set by the first character-cell edit; the print check needs it.
    bool cellPrinted_ = false;
    ColumnGrid strip_;
    // Stays 32 until an sLabel_C_ label is picked.
    int columns_ = 32;
};

} // namespace
} // namespace kelvo::scenario

int main(int argc, char* argv[]) {
    // This is done before the QApplication is built.
    kelvo::KeepLargeBlocksInHeap();
    QApplication app(argc, argv);
    kelvo::SetApplicationLook();
    // The seed defaults to 1 and the action count to 20000.
    const unsigned seed = argc > 1 ? static_cast<unsigned>(std::stoul(argv[1])) : 1;
    const int actions = argc > 2 ? std::stoi(argv[2]) : 20000;

    kelvo::scenario::Session session(seed);
    QElapsedTimer clock;
    clock.start();
    // Run stops at the first failure.
    const std::string failure = session.Run(actions);
    // The summary prints even on failure. The elapsed time is in whole seconds, truncated.
    std::printf("random session: seed %u, %d actions in %lld s; longest action %lld ms (%s); "
                "%d megabyte pastes, longest %lld ms\n",
                seed, actions, clock.elapsed() / 1000, session.longest_,
                session.longestStep_.c_str(), session.longPastes_, session.longestPaste_);
    if (!failure.empty()) {
        // The failing seed is printed so the same run can be started again.
        std::printf("FAIL seed %u: %s\n0 passed, 1 failed\n", seed, failure.c_str());
        return 1;
    }
    std::printf("1 passed, 0 failed\n");
    return 0;
}
