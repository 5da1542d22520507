/*
 * Builds the panel that holds two sample frames with their expected sums and a tick box, and runs
 * the CRC parameter search while the box is ticked. RunFormulaFinder does the search and reaches
 * the window only through a WindowHost built on the stack for one run. Through the host it reads
 * the samples, reads and writes the checksum panel's init and polynomial boxes for each sweep,
 * writes the results pane, and yields to the event loop. HandleEvents tells the search whether it
 * may go on: it returns false once the box is unticked or the panel has been destroyed.
 */
#include "ui/formula_finder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>

#include "core/formula_finder/driver.h"
#include "ui/checksum_panel.h"
#include "ui/controls.h"
#include "ui/edit_box.h"
#include "ui/error_boundary.h"
#include "ui/results_pane.h"

namespace kelvo {
namespace {

// The search's view of the window: the finder's boxes, the checksum panel's parameter boxes,
// the results pane and the event loop.
class WindowHost final : public FormulaFinderHost {
  public:
    // Holds references only, and lives on the stack of CheckBox1Click, so it exists for exactly
    // one search run.
    WindowHost(FormulaFinder& finder, ChecksumPanel& checksums, ResultsPane& results)
        : finder_(finder), checksums_(checksums), results_(results) {}

    // The order is sample 1, its sum, sample 2, its sum, each read from its box at the time of the
    // call.
    FormulaFinderSamples Samples() override {
        return {finder_.AdvEdit20->Bytes(), finder_.AdvEdit_SUM_1->Bytes(),
                finder_.AdvEdit19->Bytes(), finder_.AdvEdit_SUM_2->Bytes()};
    }
    std::string InitBox(FormulaSweep sweep) override { return InitEdit(sweep)->Bytes(); }
    std::string PolyBox(FormulaSweep sweep) override { return PolyEdit(sweep)->Bytes(); }
    // A Crc16 sweep writes the CRC-16 init and polynomial boxes, and any other sweep writes the
    // CRC-8 pair.
    void ShowCandidate(FormulaSweep sweep, std::string_view init, std::string_view poly) override {
        InitEdit(sweep)->Assign(init);
        PolyEdit(sweep)->Assign(poly);
    }

    void SetText(std::string_view heading) override { results_.SetText(heading); }
    void AddLine(std::string_view line) override { results_.AddLine(line); }
    void AppendText(std::string_view lines) override { results_.AppendText(lines); }

    bool HandleEvents() override {
        // The QPointer goes null if the panel is deleted while events run, and the && then stops
        // before finder_ is touched.
        const QPointer<FormulaFinder> alive(&finder_);
        QCoreApplication::processEvents();
        return alive && finder_.CheckBox1->isChecked();
    }
    // Unticking by the program runs the click handler again, which returns at once.
    void Untick() override { finder_.CheckBox1->setChecked(false); }

  private:
    // Every sweep other than Crc16 maps to the CRC-8 boxes.
    [[nodiscard]] EditBox* InitEdit(FormulaSweep sweep) const {
        return sweep == FormulaSweep::Crc16 ? checksums_.AdvEdit_InitCRC16
                                            : checksums_.AdvEdit_InitCRC8;
    }
    [[nodiscard]] EditBox* PolyEdit(FormulaSweep sweep) const {
        return sweep == FormulaSweep::Crc16 ? checksums_.AdvEdit_PolyCrc16
                                            : checksums_.AdvEdit_PolyCrc8;
    }

    FormulaFinder& finder_;
    ChecksumPanel& checksums_;
    ResultsPane& results_;
};

} // namespace

FormulaFinder::FormulaFinder(QWidget* parent, PlatformServices& services, ChecksumPanel& checksums,
                             ResultsPane& results)
    : Panel(parent, "sPanel9", {728, 8, 185, 65}), services_(services), checksums_(checksums),
      results_(results) {
    CheckBox1 = new QCheckBox(QStringLiteral("Find the sum formula"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(8, 2, 137, 17);
    AddLabel(this, "sLabel40", QStringLiteral("S1"), {6, 22});
    AdvEdit20 = AddEditBox(this, "AdvEdit20", {24, 19, 89, 20}, "C10601000169");
    AdvEdit20->setToolTip(QStringLiteral("Sample 1"));
    AdvEdit_SUM_1 = AddEditBox(this, "AdvEdit_SUM_1", {117, 19, 57, 20}, "14CB");
    AdvEdit_SUM_1->setToolTip(QStringLiteral("Check Sum 1"));
    AddLabel(this, "sLabel39", QStringLiteral("S2"), {6, 45});
    AdvEdit19 = AddEditBox(this, "AdvEdit19", {24, 40, 89, 20}, "C1060100020101");
    AdvEdit19->setToolTip(QStringLiteral("Sample 2"));
    AdvEdit_SUM_2 = AddEditBox(this, "AdvEdit_SUM_2", {117, 40, 57, 20}, "1603");
    AdvEdit_SUM_2->setToolTip(QStringLiteral("Check Sum 2"));
    // Both sum boxes take at most four characters, centred.
    for (EditBox* sum : {AdvEdit_SUM_1, AdvEdit_SUM_2}) {
        sum->SetLengthLimit(4);
        sum->setAlignment(Qt::AlignCenter);
    }
    // The Tab chain runs sample 2, sample 1, sum 1, the tick box, then sum 2.
    setTabOrder(AdvEdit19, AdvEdit20);
    setTabOrder(AdvEdit20, AdvEdit_SUM_1);
    setTabOrder(AdvEdit_SUM_1, CheckBox1);
    setTabOrder(CheckBox1, AdvEdit_SUM_2);

    ConnectGuarded(CheckBox1, &QCheckBox::clicked, this, services_, [this] { CheckBox1Click(); });
}

// clicked fires on both ticking and unticking. Only a tick starts a run. An untick, by the user or
// by Untick(), returns here at once, and the running search sees it through HandleEvents.
void FormulaFinder::CheckBox1Click() {
    if (!CheckBox1->isChecked())
        return;
    WindowHost host(*this, checksums_, results_);
    // The search runs inside this click handler, and window events are processed only at the
    // points where it calls HandleEvents.
    RunFormulaFinder(host, eventInterval_);
}

} // namespace kelvo
