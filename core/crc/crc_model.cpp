/*
 * Builds the CRC model records used across the program, either from the generated catalogue rows
 * or from parameters a user gives. Catalogue() parses the rows once into a function-local static
 * vector. FindModel searches that vector, and every returned pointer refers into it. MakeCrcModel
 * validates the parameters, then derives check and residue using arithmetic from crc_arith. The
 * hex helpers read and write values as text, and CrcAppendBytes gives the byte form of a CRC.
 */
#include "core/crc/crc_model.h"

#include <algorithm>

#include "core/byte_order.h"
#include "core/digit_filters.h"
#include "core/hex_text.h"

namespace kelvo {
namespace {

// One catalogue entry as the generated file spells it, with every value still hex text;
// BuildCatalogue parses it with ParseCrcHex.
struct CatalogueRow {
    const char* name;
    int width;
    const char* poly;
    const char* init;
    bool refin;
    bool refout;
    const char* xorout;
    const char* check;
    const char* residue;
    const char* aliases; // separated by commas
};

// Generated at build time from catalogue.tsv.
constexpr CatalogueRow kCatalogueRows[] = {
#include "crc_catalogue_rows.inc"
};

// Splits at commas and skips empty pieces, so "a,,b," gives {"a", "b"} and an empty string gives
// no aliases.
std::vector<std::string> SplitAliases(std::string_view text) {
    std::vector<std::string> aliases;
    while (!text.empty()) {
        // find returns npos when no comma remains; clamping it to the size makes the last piece
        // run to the end.
        const std::size_t comma = std::min(text.find(','), text.size());
        if (comma > 0)
            aliases.emplace_back(text.substr(0, comma));
        // Skips the piece and its comma; on the last piece the clamp empties the text and ends the
        // loop.
        text.remove_prefix(std::min(comma + 1, text.size()));
    }
    return aliases;
}

// Check and residue are taken from the rows as written rather than computed, unlike MakeCrcModel.
std::vector<CrcModel> BuildCatalogue() {
    std::vector<CrcModel> models;
    for (const CatalogueRow& row : kCatalogueRows) {
        CrcModel model;
        model.name = row.name;
        model.width = row.width;
        model.poly = ParseCrcHex(row.poly);
        model.init = ParseCrcHex(row.init);
        model.refin = row.refin;
        model.refout = row.refout;
        model.xorout = ParseCrcHex(row.xorout);
        model.check = ParseCrcHex(row.check);
        model.residue = ParseCrcHex(row.residue);
        model.aliases = SplitAliases(row.aliases);
        models.push_back(std::move(model));
    }
    return models;
}

// Folds only ASCII A to Z; every other byte must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

void CheckFits(const char* what, int width, CrcValue value) {
    // Any bit above the low `width` bits makes the value too wide.
    if ((value & ~CrcMask(width)) == 0)
        return;
    // The value is non-zero here, so a non-zero digit exists and stripping leading zeros never
    // fails; poly 0x1FF at width 8 gives "poly 0x1FF is wider than 8 bits".
    const std::string digits = FormatCrcHex(kMaxCrcWidth, value);
    throw CrcModelError(std::string(what) + " 0x" + digits.substr(digits.find_first_not_of('0')) +
                        " is wider than " + std::to_string(width) + " bits");
}

// The CRC of "123456789" bit by bit: nine bytes cost less so than preparing an engine's tables,
// and the solver names thousands of models.
CrcValue CheckOf(const CrcModel& model) {
    const int width = model.width;
    CrcValue reg = model.init;
    // With refin the loop feeds each byte least significant bit first (i = 0 first), otherwise
    // most significant first; '1' without refin feeds 0,0,1,1,0,0,0,1.
    for (const char c : std::string_view("123456789")) {
        const auto byte = static_cast<std::uint8_t>(c);
        for (int i = 0; i < 8; ++i)
            reg = AfterMessageBit(reg, ((byte >> (model.refin ? i : 7 - i)) & 1) != 0, width,
                                  model.poly);
    }
    // refout reflects the whole width-bit register, and xorout is applied after that reflection.
    return (model.refout ? ReflectBits(reg, width) : reg) ^ model.xorout;
}

} // namespace

CrcModel MakeCrcModel(int width, CrcValue poly, CrcValue init, bool refin, bool refout,
                      CrcValue xorout) {
    if (width < 1 || width > kMaxCrcWidth)
        throw CrcModelError("width must be between 1 and 128");
    CheckFits("poly", width, poly);
    CheckFits("init", width, init);
    CheckFits("xorout", width, xorout);
    CrcModel model;
    model.width = width;
    model.poly = poly;
    model.init = init;
    model.refin = refin;
    model.refout = refout;
    model.xorout = xorout;
    // Runs after the parameters are stored, because CheckOf reads them from the model.
    model.check = CheckOf(model);
    // A codeword ends in the CRC sent in the register's order, so refout models send the
    // xorout bits reflected; the register after it is those bits times x^width. refout models
    // state the register reflected too.
    const CrcValue sent = refout ? ReflectBits(xorout, width) : xorout;
    const CrcValue residue = MultiplyModulo(
        sent, PowerOfXModulo(static_cast<unsigned>(width), width, poly), width, poly);
    model.residue = refout ? ReflectBits(residue, width) : residue;
    return model;
}

// Leading zeros do not count toward the 32-digit limit, so "0x0000FF" has 2 significant digits; 32
// hex digits are 128 bits, the largest width MakeCrcModel accepts.
CrcValue ParseCrcHex(std::string_view text) {
    std::string_view digits = text;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    const auto invalid = [&] {
        return CrcModelError("'" + std::string(text) + "' is not a valid hex value");
    };
    // A bare "0x" or an empty string leaves no digits and is rejected.
    if (digits.empty())
        throw invalid();
    CrcValue value = 0;
    int significant = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            throw invalid();
        if (value != 0 || digit != 0)
            ++significant;
        if (significant > 32)
            throw invalid();
        value = (value << 4) | static_cast<unsigned>(digit);
    }
    return value;
}

std::string FormatCrcHex(int width, CrcValue value) {
    // Rounds the width up to whole digits, so width 12 gives 3 digits and bits above those digits
    // are dropped.
    const int digits = (width + 3) / 4;
    std::string text(static_cast<std::size_t>(digits), '0');
    // Fills from the last digit, taking the low nibble each time, so zeros stay on the left.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kHexDigits[static_cast<unsigned>(value & 0xF)];
    return text;
}

std::string FormatCrcHex(const CrcModel& model, CrcValue value) {
    return FormatCrcHex(model.width, value);
}

std::vector<std::uint8_t> CrcAppendBytes(const CrcModel& model, CrcValue value) {
    // Rounds the width up to whole bytes, so width 12 gives 2 bytes and width 32 gives 4.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>((model.width + 7) / 8));
    StoreValue(value, model.refout ? ByteOrder::Little : ByteOrder::Big, std::span(bytes));
    return bytes;
}

std::span<const CrcModel> Catalogue() {
    // The language makes this initialisation run once, even with several threads calling at the
    // same time; the returned span then refers to the vector for the rest of the program.
    static const std::vector<CrcModel> models = BuildCatalogue();
    return models;
}

// Scans in catalogue order and returns the first model whose name or any alias matches; a model's
// name is tried before its aliases.
const CrcModel* FindModel(std::string_view name) {
    for (const CrcModel& model : Catalogue()) {
        if (EqualIgnoringCase(model.name, name))
            return &model;
        for (const std::string& alias : model.aliases)
            if (EqualIgnoringCase(alias, name))
                return &model;
    }
    return nullptr;
}

} // namespace kelvo
