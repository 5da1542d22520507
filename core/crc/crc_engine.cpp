#include "core/crc/crc_engine.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "core/crc/crc_arith.h"
#include "core/crc/crc_fold.h"

namespace kelvo {
namespace {

constexpr int kSlices = 16;
constexpr std::size_t kSegment = 8192;
constexpr std::size_t kStreams = 4;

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

// Registers of T's bits (see CrcEngine's members): entry k * 256 + i is the register after
// byte i followed by k zero bytes, from a zero register.
template <typename T> std::vector<T> SliceTables(int width, CrcValue poly, bool reflected) {
    constexpr int bits = 8 * sizeof(T);
    const std::array<CrcValue, 256> bytes = CrcByteTable(width, poly, reflected, bits);
    std::vector<T> table(kSlices * 256);
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<T>(bytes[i]);
    for (int k = 1; k < kSlices; ++k)
        for (int i = 0; i < 256; ++i) {
            const T previous = table[(k - 1) * 256 + i];
            table[k * 256 + i] =
                reflected ? (previous >> 8) ^ table[previous & 0xFF]
                          : static_cast<T>(previous << 8) ^ table[previous >> (bits - 8)];
        }
    return table;
}

// Sixteen bytes a step: the register is XORed into the first bytes, and each byte's table
// entry for its distance from the end is summed.
// Always inlined: GCC otherwise calls it, and the call costs as much as the step.
template <typename T, bool Reflected>
[[gnu::always_inline]] inline T Step(T reg, const T* t, const std::uint8_t* p) {
    if constexpr (Reflected) {
        const std::uint64_t a = LoadLittle(p) ^ reg;
        const std::uint64_t b = LoadLittle(p + 8);
        return t[15 * 256 + (a & 0xFF)] ^ t[14 * 256 + ((a >> 8) & 0xFF)] ^
               t[13 * 256 + ((a >> 16) & 0xFF)] ^ t[12 * 256 + ((a >> 24) & 0xFF)] ^
               t[11 * 256 + ((a >> 32) & 0xFF)] ^ t[10 * 256 + ((a >> 40) & 0xFF)] ^
               t[9 * 256 + ((a >> 48) & 0xFF)] ^ t[8 * 256 + (a >> 56)] ^ t[7 * 256 + (b & 0xFF)] ^
               t[6 * 256 + ((b >> 8) & 0xFF)] ^ t[5 * 256 + ((b >> 16) & 0xFF)] ^
               t[4 * 256 + ((b >> 24) & 0xFF)] ^ t[3 * 256 + ((b >> 32) & 0xFF)] ^
               t[2 * 256 + ((b >> 40) & 0xFF)] ^ t[1 * 256 + ((b >> 48) & 0xFF)] ^ t[b >> 56];
    } else {
        const std::uint64_t a = LoadBig(p) ^ (std::uint64_t{reg} << (64 - 8 * sizeof(T)));
        const std::uint64_t b = LoadBig(p + 8);
        return t[15 * 256 + (a >> 56)] ^ t[14 * 256 + ((a >> 48) & 0xFF)] ^
               t[13 * 256 + ((a >> 40) & 0xFF)] ^ t[12 * 256 + ((a >> 32) & 0xFF)] ^
               t[11 * 256 + ((a >> 24) & 0xFF)] ^ t[10 * 256 + ((a >> 16) & 0xFF)] ^
               t[9 * 256 + ((a >> 8) & 0xFF)] ^ t[8 * 256 + (a & 0xFF)] ^ t[7 * 256 + (b >> 56)] ^
               t[6 * 256 + ((b >> 48) & 0xFF)] ^ t[5 * 256 + ((b >> 40) & 0xFF)] ^
               t[4 * 256 + ((b >> 32) & 0xFF)] ^ t[3 * 256 + ((b >> 24) & 0xFF)] ^
               t[2 * 256 + ((b >> 16) & 0xFF)] ^ t[1 * 256 + ((b >> 8) & 0xFF)] ^ t[b & 0xFF];
    }
}

template <typename T, bool Reflected>
T UpdateSingle(T reg, const T* t, const std::uint8_t* p, std::size_t size) {
    for (; size >= 16; size -= 16, p += 16)
        reg = Step<T, Reflected>(reg, t, p);
    if constexpr (Reflected)
        for (; size > 0; --size, ++p)
            reg = t[(reg ^ *p) & 0xFF] ^ (reg >> 8);
    else
        for (; size > 0; --size, ++p)
            reg = static_cast<T>(reg << 8) ^ t[(reg >> (8 * sizeof(T) - 8)) ^ *p];
    return reg;
}

// One step's result is the next step's input, so a single stream waits on the table loads.
// Long data runs as four streams over four consecutive segments, which the processor
// overlaps; each segment's register is then moved past the following segment (multiplied by
// x^(8 * kSegment) mod P, `shift`) and combined.
template <typename T, bool Reflected, typename Shift>
T UpdateStreams(T reg, const T* t, const std::uint8_t*& p, std::size_t& size, Shift shift) {
    for (; size >= kStreams * kSegment; size -= kStreams * kSegment, p += kStreams * kSegment) {
        T r0 = reg, r1 = 0, r2 = 0, r3 = 0;
        for (std::size_t offset = 0; offset < kSegment; offset += 16) {
            r0 = Step<T, Reflected>(r0, t, p + offset);
            r1 = Step<T, Reflected>(r1, t, p + kSegment + offset);
            r2 = Step<T, Reflected>(r2, t, p + 2 * kSegment + offset);
            r3 = Step<T, Reflected>(r3, t, p + 3 * kSegment + offset);
        }
        reg = shift(shift(shift(r0) ^ r1) ^ r2) ^ r3;
    }
    return reg;
}

} // namespace

bool FoldingAvailable(int width) {
    return width >= 1 && width <= 64 && FoldingSupported();
}

bool WideFoldingAvailable() {
    return WideFoldingSupported();
}

CrcEngine::CrcEngine(const CrcModel& model, CrcEngineKind kind)
    : width_(model.width), refin_(model.refin), refout_(model.refout), poly_(model.poly),
      init_(model.init), xorout_(model.xorout), kind_(kind) {
    if (width_ < 1 || width_ > kMaxCrcWidth)
        throw std::invalid_argument("CRC width must be between 1 and 128");
    const bool folding = kind == CrcEngineKind::Folding || kind == CrcEngineKind::Folding128;
    if (folding && !FoldingAvailable(width_))
        throw std::invalid_argument("carry-less multiply folding is not available here");
    if (kind == CrcEngineKind::Automatic)
        kind_ = FoldingAvailable(width_) ? CrcEngineKind::Folding : CrcEngineKind::Table;
    if (width_ <= 32) {
        table32_ = SliceTables<std::uint32_t>(width_, model.poly, refin_);
    } else if (width_ <= 64) {
        table64_ = SliceTables<std::uint64_t>(width_, model.poly, refin_);
    } else {
        const std::array<CrcValue, 256> bytes = CrcByteTable(width_, model.poly, refin_, 128);
        table128_.assign(bytes.begin(), bytes.end());
    }
    if (kind_ != CrcEngineKind::Table)
        constants_ =
            FoldingConstants(static_cast<std::uint64_t>(model.poly) << (64 - width_), refin_);
    Reset();
}

int CrcEngine::RegisterBits() const {
    return width_ <= 32 ? 32 : width_ <= 64 ? 64 : 128;
}

void CrcEngine::Reset() {
    register_ = ToRegister(init_);
}

void CrcEngine::Update(std::span<const std::uint8_t> bytes) {
    Update(bytes.data(), bytes.size());
}

void CrcEngine::Update(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (kind_ != CrcEngineKind::Table && size >= kMinimumFoldBytes) {
        std::uint8_t block[16];
        const auto start =
            static_cast<std::uint64_t>(refin_ ? register_ : register_ << (64 - RegisterBits()));
        const std::size_t used = FoldBlocks(constants_.data(), refin_,
                                            kind_ == CrcEngineKind::Folding, start, p, size, block);
        register_ = 0;
        UpdateTable(block, sizeof block);
        p += used;
        size -= used;
    }
    UpdateTable(p, size);
}

template <typename T>
void CrcEngine::UpdateSliced(const T* table, const std::uint8_t* p, std::size_t size) {
    auto reg = static_cast<T>(register_);
    if (size >= kStreams * kSegment && segmentShift_.empty())
        BuildSegmentShift();
    const auto shift = [&](T r) {
        T moved = 0;
        for (std::size_t k = 0; k < sizeof(T); ++k, r >>= 8)
            moved ^= static_cast<T>(segmentShift_[k * 256 + (r & 0xFF)]);
        return moved;
    };
    if (refin_) {
        reg = UpdateStreams<T, true>(reg, table, p, size, shift);
        register_ = UpdateSingle<T, true>(reg, table, p, size);
    } else {
        reg = UpdateStreams<T, false>(reg, table, p, size, shift);
        register_ = UpdateSingle<T, false>(reg, table, p, size);
    }
}

// Moving a register past a segment is linear in its bits: a table per register byte.
void CrcEngine::BuildSegmentShift() {
    const CrcValue factor = PowerOfXModulo(8 * kSegment, width_, poly_);
    const int bytes = RegisterBits() / 8;
    segmentShift_.assign(static_cast<std::size_t>(bytes) * 256, 0);
    for (int k = 0; k < bytes; ++k)
        for (int bit = 0; bit < 8; ++bit) {
            const CrcValue one = CrcValue{1} << (8 * k + bit);
            const auto moved = static_cast<std::uint64_t>(
                ToRegister(MultiplyModulo(FromRegister(one), factor, width_, poly_)));
            for (unsigned i = 1u << bit; i < 256; i = (i + 1) | (1u << bit))
                segmentShift_[static_cast<std::size_t>(k) * 256 + i] ^= moved;
        }
}

void CrcEngine::UpdateTable(const std::uint8_t* p, std::size_t size) {
    if (width_ <= 32)
        return UpdateSliced(table32_.data(), p, size);
    if (width_ <= 64)
        return UpdateSliced(table64_.data(), p, size);
    CrcValue reg = register_;
    if (refin_)
        for (; size > 0; --size, ++p)
            reg = table128_[static_cast<std::uint8_t>(reg ^ *p)] ^ (reg >> 8);
    else
        for (; size > 0; --size, ++p)
            reg = (reg << 8) ^ table128_[static_cast<std::uint8_t>(reg >> 120) ^ *p];
    register_ = reg;
}

CrcValue CrcEngine::FromRegister(CrcValue reg) const {
    return refin_ ? ReflectBits(reg, width_) : reg >> (RegisterBits() - width_);
}

CrcValue CrcEngine::ToRegister(CrcValue value) const {
    return refin_ ? ReflectBits(value, width_) : value << (RegisterBits() - width_);
}

CrcValue CrcEngine::Value() const {
    // FromRegister gives the unreflected remainder; refout reflects it.
    const CrcValue value = FromRegister(register_);
    return (refout_ ? ReflectBits(value, width_) : value) ^ xorout_;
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
