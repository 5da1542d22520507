#include "core/crc/crc_code.h"

#include <array>

#include "core/crc/crc_arith.h"
#include "core/crc/crc_engine.h"

namespace kelvo {
namespace {

// Bits of the C type that holds the register.
int TypeBits(int width) {
    for (int bits : {8, 16, 32, 64})
        if (width <= bits)
            return bits;
    return 128;
}

std::string Hex(int bits, CrcValue value) {
    return "0x" + FormatCrcHex(bits, value);
}

// A constant of the register's type as C text.
std::string Literal(int typeBits, CrcValue value, std::string_view wideMacro) {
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
    if (model.name.empty())
        return "crc";
    std::string name;
    for (char c : model.name) {
        if (c >= 'A' && c <= 'Z')
            name += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            name += c;
        else
            name += '_';
    }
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
    if (!model.refin && bits != w)
        code += "    crc >>= " + std::to_string(bits - w) + ";\n";
    if (model.refin != model.refout) {
        code += "    {\n        " + type + " reflected = 0;\n        int bit;\n";
        code += "        for (bit = 0; bit < " + std::to_string(w) +
                "; ++bit, crc >>= 1)\n            reflected = (" + type +
                ")((reflected << 1) | (crc & 1));\n        crc = reflected;\n    }\n";
    }
    code += "    return (" + type + ")(crc ^ " + Literal(bits, model.xorout, wide) + ");\n}\n";
    if (bits == 128)
        code += "#undef " + wide + "\n";
    return code;
}

} // namespace kelvo
