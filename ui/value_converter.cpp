/*
 * Keeps four boxes (decimal, hex, character and binary) showing one value. The box the user last
 * pressed a key in is the source, recorded in ConverterSource, and a change there clears the other
 * three and refills them from ConvertValue. Every change handler returns at once unless its box is
 * the source. As a result, the Assign calls that fill the other boxes do not start conversions of
 * their own. A button writes the binary box's eight digits mirrored, and the value follows.
 */
#include "ui/value_converter.h"

#include <QPushButton>
#include <algorithm>
#include <optional>

#include "ui/controls.h"
#include "ui/edit_box.h"
#include "ui/error_boundary.h"
#include "ui/platform_services.h"

namespace kelvo {
namespace {

// The boxes whose key presses make them the source.
constexpr ConverterBox kBoxes[] = {ConverterBox::Decimal, ConverterBox::Hex,
                                   ConverterBox::Character, ConverterBox::Binary};

} // namespace

ValueConverter::ValueConverter(QWidget* parent, PlatformServices& services)
    : Panel(parent, "sPanel2", {8, 80, 377, 65}), services_(services) {
    AddLabel(this, "sLabel3", QStringLiteral("Dec"), {34, 8});
    AddLabel(this, "sLabel4", QStringLiteral("Hex"), {116, 8});
    sButton4 = AddButton(this, "sButton4", QStringLiteral("Binary (sw)"), {178, 9, 61, 19});
    AddLabel(this, "sLabel5", QStringLiteral("Char"), {258, 8});
    AdvEditDec = AddEditBox(this, "AdvEditDec", {14, 32, 65, 24});
    AdvEditHex = AddEditBox(this, "AdvEditHex", {90, 32, 72, 24});
    AdvEditBin = AddEditBox(this, "AdvEditBin", {172, 32, 73, 24});
    AdvEditChar = AddEditBox(this, "AdvEditChar", {256, 32, 33, 24});
    // Length limits: 7 decimal digits, 6 hex digits, 8 binary digits and 1 character.
    AdvEditDec->SetLengthLimit(7);
    AdvEditHex->SetLengthLimit(6);
    AdvEditHex->SetUpperCase(true);
    AdvEditBin->SetLengthLimit(8);
    AdvEditChar->SetLengthLimit(1);
    for (EditBox* box : {AdvEditDec, AdvEditHex, AdvEditBin, AdvEditChar})
        box->setAlignment(Qt::AlignCenter);
    setTabOrder(AdvEditDec, AdvEditHex);
    setTabOrder(AdvEditHex, AdvEditBin);
    setTabOrder(AdvEditBin, AdvEditChar);
    setTabOrder(AdvEditChar, sButton4);

    // The key-down handlers: a key in a box makes it the source.
    for (ConverterBox box : kBoxes)
        connect(BoxOf(box), &EditBox::keyPressed, this, [this, box] { ConverterSource = box; });
    ConnectGuarded(AdvEditDec, &EditBox::changed, this, services_, [this] { AdvEditDecChange(); });
    ConnectGuarded(AdvEditHex, &EditBox::changed, this, services_, [this] { AdvEditHexChange(); });
    ConnectGuarded(AdvEditChar, &EditBox::changed, this, services_,
                   [this] { AdvEditCharChange(); });
    ConnectGuarded(AdvEditBin, &EditBox::changed, this, services_, [this] { AdvEditBinChange(); });
    ConnectGuarded(sButton4, &QPushButton::clicked, this, services_, [this] { sButton4Click(); });
}

// Maps each kind to its box; a value outside the four cases falls back to the decimal box.
EditBox* ValueConverter::BoxOf(ConverterBox box) const {
    switch (box) {
    case ConverterBox::Decimal:
        return AdvEditDec;
    case ConverterBox::Hex:
        return AdvEditHex;
    case ConverterBox::Character:
        return AdvEditChar;
    case ConverterBox::Binary:
        return AdvEditBin;
    }
    return AdvEditDec;
}

// Writes every form except the source's, so the text being typed is never overwritten; Show({},
// source) blanks the other three.
void ValueConverter::Show(const ConvertedValue& value, ConverterBox source) {
    const std::pair<ConverterBox, const std::string*> forms[] = {
        {ConverterBox::Decimal, &value.decimal},
        {ConverterBox::Hex, &value.hex},
        {ConverterBox::Character, &value.character},
        {ConverterBox::Binary, &value.binary},
    };
    for (const auto& [box, text] : forms) {
        if (box != source)
            BoxOf(box)->Assign(*text);
    }
}

void ValueConverter::Convert(ConverterBox source, EditBox* box) {
    // This gate keeps the Assign calls into the other boxes from converting back.
    if (ConverterSource != source)
        return;
    const std::string text = box->Bytes();
    // Clearing first means that an empty text, or one that cleans to nothing, leaves the other
    // boxes blank.
    Show({}, source);
    if (text.empty())
        return;
    // The character box is taken as it stands; the others are cleaned and written back, which
    // runs this handler again, nested, when the text changes; both runs end alike.
    const std::string cleaned = CleanConverterText(source, text);
    if (source != ConverterBox::Character)
        box->WriteBack(cleaned);
    // Nothing usable remained after cleaning, so the other boxes stay blank.
    if (cleaned.empty())
        return;
    Show(ConvertValue(source, cleaned), source);
}

void ValueConverter::AdvEditDecChange() {
    Convert(ConverterBox::Decimal, AdvEditDec);
}

void ValueConverter::AdvEditHexChange() {
    Convert(ConverterBox::Hex, AdvEditHex);
}

void ValueConverter::AdvEditCharChange() {
    Convert(ConverterBox::Character, AdvEditChar);
}

void ValueConverter::AdvEditBinChange() {
    Convert(ConverterBox::Binary, AdvEditBin);
}

// Rejects bits that MirroredBits cannot mirror with the "not eight bits" message and changes
// nothing.
void ValueConverter::sButton4Click() {
    const std::string bits = AdvEditBin->Bytes();
    const std::optional<std::string> mirrored = MirroredBits(bits);
    if (!mirrored) {
        services_.ShowInfo(kNotEightBits);
        return;
    }
    // Making binary the source lets the two Assign calls below each run the conversion.
    ConverterSource = ConverterBox::Binary;
    // Only the last eight digits weigh, so the other boxes show the mirrored value at once.
    AdvEditBin->Assign(bits + *mirrored);
    // Reads back what the box holds after its own handling, which may differ from what was
    // assigned.
    const std::string doubled = AdvEditBin->Bytes();
    // Keeps characters 8 to 15, the mirrored half; a text of 8 characters or fewer leaves the box
    // empty.
    AdvEditBin->Assign(doubled.size() > 8 ? doubled.substr(8, 8) : std::string());
}

} // namespace kelvo
