/*
 * Writes the C source of a table-driven, byte-at-a-time CRC function for a model, and checks a
 * caller's function name against what would stop that source compiling. GenerateCCode picks the
 * smallest C type that holds the width. It fills the table with CrcByteTable at that type's bit
 * count, turns init into the starting register and writes the loop. For unreflected models it then
 * shifts the register down, it reverses bits when refin and refout differ, and it applies xorout
 * last. The check value in the header comment comes from the table engine over "123456789".
 */
#include "core/crc/crc_code.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "core/crc/crc_arith.h"
#include "core/crc/crc_engine.h"

namespace kelvo {
namespace {

// Bits of the C type that holds the register.
int TypeBits(int width) {
    // The smallest standard type that fits, else the 128-bit typedef; width 12 gives 16 and width
    // 65 gives 128.
    for (int bits : {8, 16, 32, 64})
        if (width <= bits)
            return bits;
    return 128;
}

// The keywords of C99, then those C11 and C23 added.
constexpr std::string_view kC99Keywords[] = {
    "auto",     "break",  "case",   "char",     "const",     "continue", "default",  "do",
    "double",   "else",   "enum",   "extern",   "float",     "for",      "goto",     "if",
    "inline",   "int",    "long",   "register", "restrict",  "return",   "short",    "signed",
    "sizeof",   "static", "struct", "switch",   "typedef",   "union",    "unsigned", "void",
    "volatile", "while",  "_Bool",  "_Complex", "_Imaginary"};
constexpr std::string_view kC11Keywords[] = {
    "_Alignas", "_Alignof", "_Atomic", "_Generic", "_Noreturn", "_Static_assert", "_Thread_local"};
constexpr std::string_view kC23Keywords[] = {
    "alignas",       "alignof",       "bool",         "constexpr",  "false",
    "nullptr",       "static_assert", "thread_local", "true",       "typeof",
    "typeof_unqual", "_BitInt",       "_Decimal128",  "_Decimal32", "_Decimal64"};

// The names <stddef.h> and <stdint.h> define beyond the families of int..._t, uint..._t and
// INT..._MAX, _MIN, _WIDTH and _C that C reserves to <stdint.h>.
constexpr std::string_view kHeaderNames[] = {
    "NULL",          "max_align_t",    "nullptr_t",      "offsetof",         "ptrdiff_t",
    "size_t",        "unreachable",    "wchar_t",        "PTRDIFF_MAX",      "PTRDIFF_MIN",
    "PTRDIFF_WIDTH", "SIG_ATOMIC_MAX", "SIG_ATOMIC_MIN", "SIG_ATOMIC_WIDTH", "SIZE_MAX",
    "SIZE_WIDTH",    "WCHAR_MAX",      "WCHAR_MIN",      "WCHAR_WIDTH",      "WINT_MAX",
    "WINT_MIN",      "WINT_WIDTH"};

[[nodiscard]] bool IsStdintName(std::string_view name) {
    // Only the int/uint prefix with a _t suffix, or the INT/UINT prefix with one of the four macro
    // suffixes, matches: "uint16_t" and "INT8_C" do, "integer" does not.
    if (name.starts_with("int") || name.starts_with("uint"))
        return name.ends_with("_t");
    if (name.starts_with("INT") || name.starts_with("UINT"))
        return name.ends_with("_MAX") || name.ends_with("_MIN") || name.ends_with("_WIDTH") ||
               name.ends_with("_C");
    return false;
}

std::string Hex(int bits, CrcValue value) {
    return "0x" + FormatCrcHex(bits, value);
}

// A constant of the register's type as C text.
std::string Literal(int typeBits, CrcValue value, std::string_view wideMacro) {
    // Width 128 has no plain literal form, so it is written as the function's wide macro joining
    // the high and low 64-bit halves. 32 and 64 bits get u and ull suffixes so that large
    // constants stay unsigned.
    switch (typeBits) {
    case 8:
    case 16:
        return Hex(typeBits, value);
    case 32:
        return Hex(32, value) + "u";
    case 64:
        return Hex(64, value) + "ull";
    default:
        return std::string(wideMacro) + "(" + Hex(64, value >> 64) + "ull, " +
               Hex(64, value & CrcMask(64)) + "ull)";
    }
}

std::string Bool(bool value) {
    return value ? "true" : "false";
}

} // namespace

std::string CFunctionName(const CrcModel& model) {
    // A model without a name is named after its parameters, so that the functions of several
    // models can live in one program: "crc16_8005_ffff_rr_0000".
    if (model.name.empty()) {
        // Hex digits are lowered so the generated name stays lower case throughout.
        std::string name = "crc" + std::to_string(model.width) + "_";
        for (const CrcValue value : {model.poly, model.init}) {
            for (const char c : FormatCrcHex(model, value))
                name += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
            name += '_';
        }
        name += std::string(model.refin ? "r" : "n") + (model.refout ? "r" : "n") + "_";
        for (const char c : FormatCrcHex(model, model.xorout))
            name += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
        return name;
    }
    std::string name;
    // Upper case is lowered, letters and digits are kept and any other character becomes an
    // underscore, so "CRC-16/ARC" gives "crc_16_arc".
    for (char c : model.name) {
        if (c >= 'A' && c <= 'Z')
            name += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            name += c;
        else
            name += '_';
    }
    // A C identifier cannot start with a digit, so "16-BIT" becomes "crc_16_bit". front() relies
    // on the name being non-empty, which the branch above ensures.
    if (name.front() >= '0' && name.front() <= '9')
        name.insert(0, "crc_");
    return name;
}

std::string GenerateCCode(const CrcModel& model, std::string_view functionName) {
    const std::string name =
        functionName.empty() ? CFunctionName(model) : std::string(functionName);
    const int w = model.width;
    const int bits = TypeBits(w);
    const std::string type = bits == 128 ? name + "_t" : "uint" + std::to_string(bits) + "_t";
    const std::string wide = name + "_WIDE";
    const CrcValue check = ComputeCrc(model, std::string_view("123456789"), CrcEngineKind::Table);

    std::string code;
    code += "/* " + (model.name.empty() ? std::string("CRC") : model.name) + ": width " +
            std::to_string(w) + ", poly " + Hex(w, model.poly) + ", init " + Hex(w, model.init) +
            ",\n * refin " + Bool(model.refin) + ", refout " + Bool(model.refout) + ", xorout " +
            Hex(w, model.xorout) + ".\n * Check: " + name +
            "(\"123456789\", 9) == " + Hex(w, check) + ". */\n";
    code += "#include <stddef.h>\n#include <stdint.h>\n\n";
    if (bits == 128) {
        code += "__extension__ typedef unsigned __int128 " + type + ";\n";
        code += "#define " + wide + "(high, low) (((" + type + ")(high) << 64) | (" + type +
                ")(low))\n\n";
    }
    code += "static const " + type + " " + name + "_table[256] = {\n";
    // One entry a line at 128 bits, because each wide literal is a long macro call.
    const int perLine = bits <= 16 ? 8 : bits <= 64 ? 4 : 1;
    // The byte-at-a-time loop below: reflected models keep the register in the low bits, the
    // others left-aligned in the type.
    const std::array<CrcValue, 256> table = CrcByteTable(w, model.poly, model.refin, bits);
    for (unsigned i = 0; i < 256; ++i) {
        code += (i % perLine == 0) ? "    " : " ";
        code += Literal(bits, table[i], wide) + ",";
        if (i % perLine == static_cast<unsigned>(perLine - 1))
            code += "\n";
    }
    code += "};\n\n";

    // The register starts as the loop keeps it: reflected init in the low bits, unreflected init
    // left-aligned. For width 12 in a 16-bit type, init 0xABC becomes 0xABC0.
    const CrcValue start = model.refin ? ReflectBits(model.init, w) : model.init << (bits - w);
    code += type + " " + name + "(const void *data, size_t length) {\n";
    code += "    const unsigned char *bytes = (const unsigned char *)data;\n";
    code += "    " + type + " crc = " + Literal(bits, start, wide) + ";\n";
    code += "    while (length--)\n";
    if (model.refin)
        code += "        crc = (" + type + ")(" + name +
                "_table[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8));\n";
    else
        code += "        crc = (" + type + ")((crc << 8) ^ " + name + "_table[((crc >> " +
                std::to_string(bits - 8) + ") ^ *bytes++) & 0xFF]);\n";
    // An unreflected register is left-aligned, so it is shifted back down by the spare bits before
    // the final steps; width 12 in uint16_t shifts by 4.
    if (!model.refin && bits != w)
        code += "    crc >>= " + std::to_string(bits - w) + ";\n";
    // The register's bit order follows refin, so when refout differs the low w bits are reversed
    // in the generated code before xorout.
    if (model.refin != model.refout) {
        code += "    {\n        " + type + " reflected = 0;\n        int bit;\n";
        code += "        for (bit = 0; bit < " + std::to_string(w) +
                "; ++bit, crc >>= 1)\n            reflected = (" + type +
                ")((reflected << 1) | (crc & 1));\n        crc = reflected;\n    }\n";
    }
    // xorout is applied last, after any reflection, matching the model's definition of the result.
    code += "    return (" + type + ")(crc ^ " + Literal(bits, model.xorout, wide) + ");\n}\n";
    // The macro is only needed inside this function's table and body, so it is undefined
    // afterwards.
    if (bits == 128)
        code += "#undef " + wide + "\n";
    return code;
}

// The checks run in order, and the first that fails gives the message; an empty string means the
// name is usable. "_Bool" is reported as a keyword before the reserved-name check is reached.
std::string CFunctionNameProblem(std::string_view name) {
    const std::string quoted = "'" + std::string(name) + "'";
    const auto isLetter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    const bool identifier = !name.empty() && isLetter(name.front()) &&
                            std::all_of(name.begin(), name.end(), [&](char c) {
                                return isLetter(c) || (c >= '0' && c <= '9');
                            });
    if (!identifier)
        return quoted + " is not a C identifier";
    const auto in = [name](const auto& names) {
        return std::ranges::find(names, name) != std::end(names);
    };
    if (in(kC99Keywords) || in(kC11Keywords) || in(kC23Keywords))
        return quoted + " is a C keyword";
    // Names starting with two underscores, or with an underscore and a capital, are reserved in C;
    // "__crc" and "_Crc" are rejected, "_crc" is not.
    if (name.starts_with("__") ||
        (name.size() > 1 && name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z'))
        return quoted + " is reserved to the C compiler and library";
    // Names the generated code's own includes define would clash with the function, as "size_t" or
    // "uint32_t" would.
    if (in(kHeaderNames) || IsStdintName(name))
        return quoted + " is a name of <stddef.h> or <stdint.h>, which the code includes";
    return {};
}

} // namespace kelvo
