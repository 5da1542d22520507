/*
 * Tests the formula finder window of the main form. Each test fills the finder's sample and
 * checksum boxes, ticks CheckBox1 to run a search, and then checks the results pane and the CRC
 * boxes of the checksum panel. A QTimer single shot queued before the click fires the first time
 * the search hands over events, so the tests can act partway through a search. The last test runs
 * a set of fixed and planted searches, some of them malformed, and compares the pane and the error
 * messages with the window-free RecordFormulaFinder printout.
 */
#include "ui/formula_finder.h"

#include <QCheckBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <random>

#include "app/main_form.h"
#include "core/formula_finder/printout.h"
#include "core/formula_finder/sweep.h"
#include "core/number_text.h"
#include "recording_services.h"
#include "ui/checksum_panel.h"
#include "ui/edit_box.h"
#include "ui/results_pane.h"

namespace kelvo {
namespace {

// The whole printout for the fixture's checksums 86 and C7; tests that let a search run to its end
// compare the pane with it.
constexpr const char* kFullCrc8 =
    "Found CRC-8:\r\nInit: 00, Polynom: 18\r\nInit: 00, Polynom: 19\r\n"
    "Found rotated CRC-8:\r\nInit: 03, Polynom: 84\r\n"
    "Init: 03, Polynom: 85\r\nFinish!";

// The finder in its window, handing over events at every point the search names, so that what
// the user does meanwhile lands at a known candidate.
class FinderTest : public ::testing::Test {
  protected:
    // Constructing form from services is sound because services is declared first and so is built
    // before form.
    FinderTest() : form(services) {
        // An interval of 0 hands over events at every point, so an AtFirstEvents action lands at
        // the first candidate.
        form.Finder->SetEventInterval(std::chrono::milliseconds(0));
        form.Finder->AdvEdit_SUM_1->Assign("86");
        form.Finder->AdvEdit_SUM_2->Assign("C7");
    }
    // Runs `action` the first time the search hands over events.
    static void AtFirstEvents(std::function<void()> action) { QTimer::singleShot(0, action); }
    std::string Pane() const { return form.TextReciveUDP->GetText(); }

    scenario::RecordingServices services;
    TMainForm form;
};

// The untick queued for the first handover stops the search after its heading, and the CRC-8 boxes
// keep the candidate it stopped at: init 00, polynom 18.
TEST_F(FinderTest, UntickingStopsBeforeTheNextCandidate) {
    AtFirstEvents([this] { form.Finder->CheckBox1->click(); });
    form.Finder->CheckBox1->click();
    EXPECT_EQ(Pane(), "Found CRC-8:");
    EXPECT_FALSE(form.Finder->CheckBox1->isChecked());
    EXPECT_EQ(form.Checksums->AdvEdit_InitCRC8->Bytes(), "00");
    EXPECT_EQ(form.Checksums->AdvEdit_PolyCrc8->Bytes(), "18");
}

TEST_F(FinderTest, UntickingInTheRotatedSweepKeepsTheMatchesFound) {
    // Once the rotated heading is printed, an untick is queued; the plain matches already printed
    // stay, and the polynom box is left at FF.
    QObject::connect(form.TextReciveUDP, &QPlainTextEdit::textChanged, &form, [this] {
        if (Pane().ends_with("Found rotated CRC-8:"))
            AtFirstEvents([this] { form.Finder->CheckBox1->setChecked(false); });
    });
    form.Finder->CheckBox1->click();
    EXPECT_EQ(Pane(), "Found CRC-8:\r\nInit: 00, Polynom: 18\r\nInit: 00, Polynom: 19\r\n"
                      "Found rotated CRC-8:");
    EXPECT_EQ(form.Checksums->AdvEdit_InitCRC8->Bytes(), "00");
    EXPECT_EQ(form.Checksums->AdvEdit_PolyCrc8->Bytes(), "FF");
}

TEST_F(FinderTest, ASecondSearchStartedMeanwhileEndsTheFirst) {
    // The first click unticks and the second starts a new search; that search runs to the end,
    // leaving the box unticked and init FF.
    AtFirstEvents([this] {
        form.Finder->CheckBox1->click();
        form.Finder->CheckBox1->click();
    });
    form.Finder->CheckBox1->click();
    EXPECT_EQ(Pane(), kFullCrc8);
    EXPECT_FALSE(form.Finder->CheckBox1->isChecked());
    EXPECT_EQ(form.Checksums->AdvEdit_InitCRC8->Bytes(), "FF");
}

TEST_F(FinderTest, EditsMeanwhileCountFromTheNextCandidate) {
    // The search starts with 00 as the second checksum, and the edit back to C7 still yields the
    // full printout, with no error shown.
    form.Finder->AdvEdit_SUM_2->Assign("00");
    AtFirstEvents([this] { form.Finder->AdvEdit_SUM_2->Assign("C7"); });
    form.Finder->CheckBox1->click();
    EXPECT_EQ(Pane(), kFullCrc8);
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(FinderTest, AnInitBoxEditedMeanwhileIsPrinted) {
    // The init box is printed as it stands, even a non-hex "x".
    AtFirstEvents([this] { form.Checksums->AdvEdit_InitCRC8->Assign("x"); });
    form.Finder->CheckBox1->click();
    EXPECT_TRUE(Pane().starts_with("Found CRC-8:\r\nInit: x, Polynom: 18\r\nInit: x, Polynom: 19"));
}

// Handing over events less often changes nothing of what the search prints or leaves behind.
TEST_F(FinderTest, TheWholeCrc16SweepIsTheSameWhateverTheEventInterval) {
    form.Finder->AdvEdit_SUM_1->Assign("8858");
    form.Finder->AdvEdit_SUM_2->Assign("FA97");
    std::vector<std::string> results;
    for (int interval : {0, 5}) {
        form.Finder->SetEventInterval(std::chrono::milliseconds(interval));
        // Both runs start from the same CRC-16 init, so only the interval differs between them.
        form.Checksums->AdvEdit_InitCRC16->Assign("0000");
        form.Finder->CheckBox1->click();
        results.push_back(Pane() + " | " + form.Checksums->AdvEdit_InitCRC16->Bytes() + " " +
                          form.Checksums->AdvEdit_PolyCrc16->Bytes());
    }
    EXPECT_EQ(results[0], results[1]);
    // The last match is A001, and both CRC-16 boxes end at FFFF.
    EXPECT_TRUE(results[0].ends_with("Init: FFFF, Polynom: A001\r\nFinish! | FFFF FFFF"));
}

std::string RandomFrame(std::mt19937& random, std::size_t bytes) {
    // Two hex digits per byte.
    std::string text;
    for (std::size_t n = 0; n < 2 * bytes; ++n)
        text += "0123456789ABCDEF"[random() % 16];
    return text;
}

// The checksums of one candidate over both frames, so that the search finds at least it.
FormulaFinderBoxes Planted(std::mt19937& random, FormulaSweep sweep, std::size_t bytes1,
                           std::size_t bytes2) {
    // Masking with SweepLast keeps init and polynom within the sweep's range.
    const std::uint32_t last = SweepLast(sweep);
    const std::uint32_t init = random() & last;
    const std::uint32_t poly = random() & last;
    // Fields are sample1, checksum1, sample2, checksum2, init8, init16; the empty checksums are
    // filled in below.
    FormulaFinderBoxes search{
        RandomFrame(random, bytes1), "", RandomFrame(random, bytes2), "", "00", "0000"};
    // Formats the candidate's CRC of the frame's bytes, as the sweep reads them, in the sweep's
    // digit count, so this candidate matches both frames.
    const auto checksum = [&](const std::string& frame) {
        return FormatHex(static_cast<std::int32_t>(
                             CandidateCrc(sweep, init, poly, ReadFedSample(frame, sweep).bytes)),
                         SweepDigits(sweep));
    };
    search.checksum1 = checksum(search.sample1);
    search.checksum2 = checksum(search.sample2);
    return search;
}

// The window prints exactly what the window-free search gives, errors included.
TEST_F(FinderTest, PrintsWhatTheWindowFreeSearchGives) {
    // An interval of 5 lets one round of events cover several candidates.
    form.Finder->SetEventInterval(std::chrono::milliseconds(5));
    // A fixed seed makes the planted searches the same on every run.
    std::mt19937 random(14);
    std::vector<FormulaFinderBoxes> searches = {
        {"C10601000169", "86", "C1060100020101", "C7", "00", "3EBB"},
        {"C10601000169", "8858", "C1060100020101", "FA97", "00", "0000"},
        {"C1 06", "86", "C1060100020101", "C7", "00", "3EBB"},
        {"C10601000169", "86", "C106010002 101", "C7", "00", "3EBB"},
        {"C10601000169", "8858", "C106010002 101", "FA97", "00", "0000"},
        {"C10601000169", "86", "C1060100020101", "C7", "", "3EBB"},
        {"C10601000169", "8858", "C1060100020101", "FA97", "00", "x"},
        {"00", "0000", "0000", "0000", "00", "FF00"},
        {"", "0000", "", "0000", "00", "FFF0"},
        Planted(random, FormulaSweep::Crc8, 300, 251),
        Planted(random, FormulaSweep::RotatedCrc8, 64, 64),
        Planted(random, FormulaSweep::Crc16, 1024, 1000),
        Planted(random, FormulaSweep::Crc16, 1, 3),
    };
    for (const FormulaFinderBoxes& search : searches) {
        SCOPED_TRACE(search.sample1 + " " + search.checksum1 + " / " + search.sample2 + " " +
                     search.checksum2 + " from " + search.init8 + " " + search.init16);
        form.Finder->AdvEdit20->Assign(search.sample1);
        form.Finder->AdvEdit_SUM_1->Assign(search.checksum1);
        form.Finder->AdvEdit19->Assign(search.sample2);
        form.Finder->AdvEdit_SUM_2->Assign(search.checksum2);
        form.Checksums->AdvEdit_InitCRC8->Assign(search.init8);
        form.Checksums->AdvEdit_InitCRC16->Assign(search.init16);
        form.TextReciveUDP->Clear();
        services.messages.clear();
        form.Finder->CheckBox1->click();
        const FormulaFinderPrintout expected = RecordFormulaFinder(search);
        std::string text;
        // Joins the lines with CRLF, as the pane holds them.
        for (const std::string& line : expected.lines)
            text += (text.empty() ? "" : "\r\n") + line;
        if (expected.lines == std::vector<std::string>{"Finish!"})
            text += "\r\n"; // added to the empty pane as a line of its own
        EXPECT_EQ(Pane(), text);
        if (expected.error) {
            EXPECT_EQ(services.messages,
                      std::vector<std::string>{"error: " + *expected.error + "."});
            // An error leaves the box ticked, so this click unticks it before the next row.
            form.Finder->CheckBox1->click();
        } else {
            EXPECT_TRUE(services.messages.empty());
        }
        EXPECT_FALSE(form.Finder->CheckBox1->isChecked());
    }
}

} // namespace
} // namespace kelvo
