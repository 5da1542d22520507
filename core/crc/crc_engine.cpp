#include "core/crc/crc_engine.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "core/crc/crc_fold.h"

namespace kelvo {
namespace {

constexpr int kSlices = 16;

std::uint64_t LoadLittle(const std::uint8_t* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap64(value);
    return value;
}

std::uint64_t LoadBig(const std::uint8_t* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::little)
        value = __builtin_bswap64(value);
    return value;
}

// The register of a model of width <= 64 in 64 bits (see CrcEngine's members): entry k * 256 + i
// is the register after byte i followed by k zero bytes, from a zero register.
std::vector<std::uint64_t> SliceTables(int width, CrcValue poly, bool reflected) {
    std::vector<std::uint64_t> table(kSlices * 256);
    if (reflected) {
        const auto p = static_cast<std::uint64_t>(ReflectBits(poly, width));
        for (std::uint64_t i = 0; i < 256; ++i) {
            std::uint64_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? (c >> 1) ^ p : c >> 1;
            table[i] = c;
        }
        for (int k = 1; k < kSlices; ++k)
            for (int i = 0; i < 256; ++i) {
                const std::uint64_t previous = table[(k - 1) * 256 + i];
                table[k * 256 + i] = (previous >> 8) ^ table[previous & 0xFF];
            }
    } else {
        const auto p = static_cast<std::uint64_t>(poly) << (64 - width);
        for (std::uint64_t i = 0; i < 256; ++i) {
            std::uint64_t c = i << 56;
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 63) ? (c << 1) ^ p : c << 1;
            table[i] = c;
        }
        for (int k = 1; k < kSlices; ++k)
            for (int i = 0; i < 256; ++i) {
                const std::uint64_t previous = table[(k - 1) * 256 + i];
                table[k * 256 + i] = (previous << 8) ^ table[previous >> 56];
            }
    }
    return table;
}

// The same for widths above 64 in 128 bits, one byte at a time.
std::vector<CrcValue> ByteTable(int width, CrcValue poly, bool reflected) {
    std::vector<CrcValue> table(256);
    if (reflected) {
        const CrcValue p = ReflectBits(poly, width);
        for (unsigned i = 0; i < 256; ++i) {
            CrcValue c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? (c >> 1) ^ p : c >> 1;
            table[i] = c;
        }
    } else {
        const CrcValue p = poly << (128 - width);
        for (unsigned i = 0; i < 256; ++i) {
            CrcValue c = static_cast<CrcValue>(i) << 120;
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 127) ? (c << 1) ^ p : c << 1;
            table[i] = c;
        }
    }
    return table;
}

std::uint64_t UpdateReflected64(std::uint64_t reg, const std::uint64_t* t, const std::uint8_t* p,
                                std::size_t size) {
    for (; size >= 16; size -= 16, p += 16) {
        const std::uint64_t a = LoadLittle(p) ^ reg;
        const std::uint64_t b = LoadLittle(p + 8);
        reg = t[15 * 256 + (a & 0xFF)] ^ t[14 * 256 + ((a >> 8) & 0xFF)] ^
              t[13 * 256 + ((a >> 16) & 0xFF)] ^ t[12 * 256 + ((a >> 24) & 0xFF)] ^
              t[11 * 256 + ((a >> 32) & 0xFF)] ^ t[10 * 256 + ((a >> 40) & 0xFF)] ^
              t[9 * 256 + ((a >> 48) & 0xFF)] ^ t[8 * 256 + (a >> 56)] ^ t[7 * 256 + (b & 0xFF)] ^
              t[6 * 256 + ((b >> 8) & 0xFF)] ^ t[5 * 256 + ((b >> 16) & 0xFF)] ^
              t[4 * 256 + ((b >> 24) & 0xFF)] ^ t[3 * 256 + ((b >> 32) & 0xFF)] ^
              t[2 * 256 + ((b >> 40) & 0xFF)] ^ t[1 * 256 + ((b >> 48) & 0xFF)] ^ t[b >> 56];
    }
    for (; size > 0; --size, ++p)
        reg = t[(reg ^ *p) & 0xFF] ^ (reg >> 8);
    return reg;
}

std::uint64_t UpdateAligned64(std::uint64_t reg, const std::uint64_t* t, const std::uint8_t* p,
                              std::size_t size) {
    for (; size >= 16; size -= 16, p += 16) {
        const std::uint64_t a = LoadBig(p) ^ reg;
        const std::uint64_t b = LoadBig(p + 8);
        reg = t[15 * 256 + (a >> 56)] ^ t[14 * 256 + ((a >> 48) & 0xFF)] ^
              t[13 * 256 + ((a >> 40) & 0xFF)] ^ t[12 * 256 + ((a >> 32) & 0xFF)] ^
              t[11 * 256 + ((a >> 24) & 0xFF)] ^ t[10 * 256 + ((a >> 16) & 0xFF)] ^
              t[9 * 256 + ((a >> 8) & 0xFF)] ^ t[8 * 256 + (a & 0xFF)] ^ t[7 * 256 + (b >> 56)] ^
              t[6 * 256 + ((b >> 48) & 0xFF)] ^ t[5 * 256 + ((b >> 40) & 0xFF)] ^
              t[4 * 256 + ((b >> 32) & 0xFF)] ^ t[3 * 256 + ((b >> 24) & 0xFF)] ^
              t[2 * 256 + ((b >> 16) & 0xFF)] ^ t[1 * 256 + ((b >> 8) & 0xFF)] ^ t[b & 0xFF];
    }
    for (; size > 0; --size, ++p)
        reg = (reg << 8) ^ t[(reg >> 56) ^ *p];
    return reg;
}

} // namespace

bool FoldingAvailable(int width) {
    return width >= 1 && width <= 64 && crc_fold::Supported();
}

bool WideFoldingAvailable() {
    return crc_fold::WideSupported();
}

CrcEngine::CrcEngine(const CrcModel& model, CrcEngineKind kind)
    : width_(model.width), refin_(model.refin), refout_(model.refout), init_(model.init),
      xorout_(model.xorout), kind_(kind) {
    if (width_ < 1 || width_ > kMaxCrcWidth)
        throw std::invalid_argument("CRC width must be between 1 and 128");
    const bool folding = kind == CrcEngineKind::Folding || kind == CrcEngineKind::Folding128;
    if (folding && !FoldingAvailable(width_))
        throw std::invalid_argument("carry-less multiply folding is not available here");
    if (kind == CrcEngineKind::Automatic)
        kind_ = FoldingAvailable(width_) ? CrcEngineKind::Folding : CrcEngineKind::Table;
    if (width_ <= 64) {
        table64_ = SliceTables(width_, model.poly, refin_);
        if (kind_ != CrcEngineKind::Table)
            constants_ = crc_fold::Constants(
                static_cast<std::uint64_t>(model.poly) << (64 - width_), refin_);
    } else {
        table128_ = ByteTable(width_, model.poly, refin_);
    }
    Reset();
}

void CrcEngine::Reset() {
    const int registerBits = width_ <= 64 ? 64 : 128;
    register_ = refin_ ? ReflectBits(init_, width_) : init_ << (registerBits - width_);
}

void CrcEngine::Update(std::span<const std::uint8_t> bytes) {
    Update(bytes.data(), bytes.size());
}

void CrcEngine::Update(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (kind_ != CrcEngineKind::Table && size >= crc_fold::kMinimumBytes) {
        std::uint8_t block[16];
        const std::size_t used =
            crc_fold::Fold(constants_.data(), refin_, kind_ == CrcEngineKind::Folding,
                           static_cast<std::uint64_t>(register_), p, size, block);
        register_ = 0;
        UpdateTable(block, sizeof block);
        p += used;
        size -= used;
    }
    UpdateTable(p, size);
}

void CrcEngine::UpdateTable(const std::uint8_t* p, std::size_t size) {
    if (width_ <= 64) {
        const auto reg = static_cast<std::uint64_t>(register_);
        register_ = refin_ ? UpdateReflected64(reg, table64_.data(), p, size)
                           : UpdateAligned64(reg, table64_.data(), p, size);
        return;
    }
    CrcValue reg = register_;
    if (refin_)
        for (; size > 0; --size, ++p)
            reg = table128_[static_cast<std::uint8_t>(reg ^ *p)] ^ (reg >> 8);
    else
        for (; size > 0; --size, ++p)
            reg = (reg << 8) ^ table128_[static_cast<std::uint8_t>(reg >> 120) ^ *p];
    register_ = reg;
}

CrcValue CrcEngine::Value() const {
    const int registerBits = width_ <= 64 ? 64 : 128;
    CrcValue value = refin_ ? register_ : register_ >> (registerBits - width_);
    if (refin_ != refout_)
        value = ReflectBits(value, width_);
    return value ^ xorout_;
}

CrcValue ComputeCrc(const CrcModel& model, std::span<const std::uint8_t> bytes,
                    CrcEngineKind kind) {
    CrcEngine engine(model, kind);
    engine.Update(bytes);
    return engine.Value();
}

CrcValue ComputeCrc(const CrcModel& model, std::string_view bytes, CrcEngineKind kind) {
    CrcEngine engine(model, kind);
    engine.Update(bytes.data(), bytes.size());
    return engine.Value();
}

} // namespace kelvo
