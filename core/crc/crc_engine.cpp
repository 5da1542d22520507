#include "core/crc/crc_engine.h"

#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "core/crc/crc_arith.h"

namespace kelvo {
namespace {

// Sixteen tables and four streams: bench/README.md, "CRC throughput".
constexpr int kSlices = 16;
// Segments of the table streams: long ones for long data (bench/README.md, "CRC throughput"),
// short ones from 1 KiB ("CRC engine against ISA-L, per message size").
constexpr std::size_t kLongSegment = 8192;
constexpr std::size_t kShortSegment = 256;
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
// x^(8 * Segment) mod P, `shift`) and combined.
template <typename T, bool Reflected, std::size_t kSegment, typename Shift>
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

// The tables and folding constants of one polynomial.
struct CrcEngineTables {
    std::vector<std::uint32_t> table32; // 16 slices of 256 entries
    std::vector<std::uint64_t> table64; // 16 slices of 256 entries
    std::vector<CrcValue> table128;     // 256 entries
    // The register moved past a long or a short segment of data (see UpdateStreams), one
    // table of 256 entries per register byte, up to width 64.
    std::vector<std::uint64_t> longSegmentShift;
    std::vector<std::uint64_t> shortSegmentShift;
    CrcFoldConstants fold;
    CrcWideFoldConstants wideFold;
};

namespace {

struct PreparedKey {
    int width;
    CrcValue poly;
    bool reflected;
    bool folding;
    bool operator==(const PreparedKey&) const = default;
};

// Moving a register past a segment multiplies its remainder by x^(8 segment) mod P, which is
// linear in the register's bits: the image of each bit, x^j times that factor, then a table per
// register byte of the sums of its bits' images.
std::vector<std::uint64_t> SegmentShiftTable(std::size_t segment, int width, CrcValue poly,
                                             bool reflected, int registerBits) {
    std::vector<CrcValue> images(static_cast<std::size_t>(width)); // of x^0 .. x^(width-1)
    CrcValue image = PowerOfXModulo(8 * segment, width, poly);
    for (CrcValue& each : images) {
        each = image;
        image = TimesXModulo(image, width, poly);
    }
    // Register bit b holds x^(width-1-b) reflected, x^(b - (registerBits - width)) otherwise.
    const auto imageOfBit = [&](int bit) -> std::uint64_t {
        if (reflected)
            return bit < width ? static_cast<std::uint64_t>(ReflectBits(
                                     images[static_cast<std::size_t>(width - 1 - bit)], width))
                               : 0;
        const int power = bit - (registerBits - width);
        return power >= 0 ? static_cast<std::uint64_t>(images[static_cast<std::size_t>(power)]
                                                       << (registerBits - width))
                          : 0;
    };
    const int bytes = registerBits / 8;
    std::vector<std::uint64_t> table(static_cast<std::size_t>(bytes) * 256, 0);
    for (int k = 0; k < bytes; ++k) {
        std::uint64_t* byteTable = table.data() + static_cast<std::size_t>(k) * 256;
        for (int bit = 0; bit < 8; ++bit)
            byteTable[1u << bit] = imageOfBit(8 * k + bit);
        for (unsigned i = 3; i < 256; ++i)
            if ((i & (i - 1)) != 0)
                byteTable[i] = byteTable[i & (i - 1)] ^ byteTable[i & (0u - i)];
    }
    return table;
}

std::shared_ptr<const CrcEngineTables> Prepare(const PreparedKey& key) {
    auto prepared = std::make_shared<CrcEngineTables>();
    if (key.folding && key.width <= 64) {
        prepared->fold = MakeFoldConstants(static_cast<std::uint64_t>(key.poly << (64 - key.width)),
                                           key.reflected);
    } else if (key.width <= 32) {
        prepared->table32 = SliceTables<std::uint32_t>(key.width, key.poly, key.reflected);
        prepared->longSegmentShift =
            SegmentShiftTable(kLongSegment, key.width, key.poly, key.reflected, 32);
        prepared->shortSegmentShift =
            SegmentShiftTable(kShortSegment, key.width, key.poly, key.reflected, 32);
    } else if (key.width <= 64) {
        prepared->table64 = SliceTables<std::uint64_t>(key.width, key.poly, key.reflected);
        prepared->longSegmentShift =
            SegmentShiftTable(kLongSegment, key.width, key.poly, key.reflected, 64);
        prepared->shortSegmentShift =
            SegmentShiftTable(kShortSegment, key.width, key.poly, key.reflected, 64);
    } else {
        const auto bytes = CrcByteTable(key.width, key.poly, key.reflected, 128);
        prepared->table128.assign(bytes.begin(), bytes.end());
        if (key.folding)
            prepared->wideFold =
                MakeWideFoldConstants(key.poly << (128 - key.width), key.reflected);
    }
    return prepared;
}

// Making the tables takes microseconds, more than a short message's CRC; one-call CRCs and the
// many engines made while identifying a checksum reuse the catalogue's polynomials and a few of
// their own. So up to kCacheShards * kShardCapacity prepared ones are kept (a few MiB at most):
// a cache shared by all threads, split by the key's hash into shards each behind its own mutex,
// its entries immutable once made. A full shard forgets its oldest entry.
// Sized for the whole catalogue and more besides: bench/README.md, "ComputeCrc over many models".
constexpr std::size_t kCacheShards = 8;
constexpr std::size_t kShardCapacity = 32;

struct PreparedKeyHash {
    std::size_t operator()(const PreparedKey& key) const {
        // splitmix64's finalizer over the fields: neighbouring polynomials land apart.
        std::uint64_t h =
            static_cast<std::uint64_t>(key.poly) ^
            static_cast<std::uint64_t>(key.poly >> 64) * 0x9E3779B97F4A7C15u ^
            (static_cast<std::uint64_t>(key.width) << 2 | key.reflected << 1 | key.folding) *
                0xC2B2AE3D27D4EB4Fu;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9u;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBu;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};

class PreparedCache {
  public:
    std::shared_ptr<const CrcEngineTables> Get(const PreparedKey& key) {
        const std::size_t hash = PreparedKeyHash{}(key);
        Shard& shard = shards_[hash % kCacheShards];
        {
            const std::lock_guard lock(shard.mutex);
            // The shard's last answer first: a run of one model skips the map's hashing.
            if (shard.last && shard.lastKey == key)
                return shard.last;
            if (const auto found = shard.entries.find(key); found != shard.entries.end()) {
                shard.lastKey = key;
                shard.last = found->second;
                return found->second;
            }
        }
        auto prepared = Prepare(key);
        const std::lock_guard lock(shard.mutex);
        // Another thread may have made the same meanwhile: theirs is kept.
        const auto [entry, inserted] = shard.entries.try_emplace(key, std::move(prepared));
        if (inserted) {
            shard.order.push_back(key);
            if (shard.order.size() > kShardCapacity) {
                shard.entries.erase(shard.order.front());
                shard.order.pop_front();
            }
        }
        return entry->second;
    }

  private:
    struct Shard {
        std::mutex mutex;
        std::unordered_map<PreparedKey, std::shared_ptr<const CrcEngineTables>, PreparedKeyHash>
            entries;
        std::deque<PreparedKey> order; // oldest first
        PreparedKey lastKey{};
        std::shared_ptr<const CrcEngineTables> last;
    };
    std::array<Shard, kCacheShards> shards_;
};

std::shared_ptr<const CrcEngineTables> PreparedFor(const PreparedKey& key) {
    static PreparedCache cache;
    return cache.Get(key);
}

} // namespace

bool FoldingAvailable(int width) {
    return width >= 1 && width <= kMaxCrcWidth && FoldingSupported();
}

bool WideFoldingAvailable() {
    return WideFoldingSupported();
}

CrcEngine::CrcEngine(const CrcModel& model, CrcEngineKind kind)
    : width_(model.width), refin_(model.refin), refout_(model.refout), poly_(model.poly),
      xorout_(model.xorout), kind_(kind) {
    if (width_ < 1 || width_ > kMaxCrcWidth)
        throw std::invalid_argument("CRC width must be between 1 and 128");
    const bool folding = kind == CrcEngineKind::Folding || kind == CrcEngineKind::Folding128;
    if (folding && !FoldingAvailable(width_))
        throw std::invalid_argument("carry-less multiply folding is not available here");
    if (kind == CrcEngineKind::Automatic)
        kind_ = FoldingAvailable(width_) ? CrcEngineKind::Folding : CrcEngineKind::Table;
    if (width_ > 64)
        registerBits_ = 128;
    else if (kind_ != CrcEngineKind::Table || width_ > 32)
        registerBits_ = 64;
    else
        registerBits_ = 32;
    prepared_ = PreparedFor({width_, poly_, refin_, kind_ != CrcEngineKind::Table});
    if (kind_ != CrcEngineKind::Table && width_ > 64) {
        wideFold_ =
            ChooseWideFold(refin_, kind_ == CrcEngineKind::Folding && WideFoldingAvailable());
        wideFoldConstants_ = &prepared_->wideFold;
    } else if (kind_ != CrcEngineKind::Table) {
        fold_ = ChooseFold(refin_, kind_ == CrcEngineKind::Folding && WideFoldingAvailable());
        foldConstants_ = &prepared_->fold;
    }
    valueShift_ = refin_ ? 0 : registerBits_ - width_;
    plainValue_ = width_ <= 64 && valueShift_ == 0 && refin_ == refout_;
    initialRegister_ = ToRegister(model.init);
    if (width_ <= 64) {
        initialRegister64_ = static_cast<std::uint64_t>(initialRegister_);
        initialRegister_ = 0;
    }
    Reset();
}

template <typename T>
void CrcEngine::UpdateSliced(const T* table, const std::uint8_t* p, std::size_t size) {
    auto reg = static_cast<T>(register64_);
    const auto shifter = [](const std::vector<std::uint64_t>& tables) {
        return [t = tables.data()](T r) {
            T moved = 0;
            for (std::size_t k = 0; k < sizeof(T); ++k, r >>= 8)
                moved ^= static_cast<T>(t[k * 256 + (r & 0xFF)]);
            return moved;
        };
    };
    const auto longShift = shifter(prepared_->longSegmentShift);
    const auto shortShift = shifter(prepared_->shortSegmentShift);
    if (refin_) {
        reg = UpdateStreams<T, true, kLongSegment>(reg, table, p, size, longShift);
        reg = UpdateStreams<T, true, kShortSegment>(reg, table, p, size, shortShift);
        register64_ = UpdateSingle<T, true>(reg, table, p, size);
    } else {
        reg = UpdateStreams<T, false, kLongSegment>(reg, table, p, size, longShift);
        reg = UpdateStreams<T, false, kShortSegment>(reg, table, p, size, shortShift);
        register64_ = UpdateSingle<T, false>(reg, table, p, size);
    }
}

void CrcEngine::UpdateTable(const std::uint8_t* p, std::size_t size) {
    if (width_ <= 32)
        return UpdateSliced(prepared_->table32.data(), p, size);
    if (width_ <= 64)
        return UpdateSliced(prepared_->table64.data(), p, size);
    const CrcValue* table = prepared_->table128.data();
    CrcValue reg = register_;
    if (refin_)
        for (; size > 0; --size, ++p)
            reg = table[static_cast<std::uint8_t>(reg ^ *p)] ^ (reg >> 8);
    else
        for (; size > 0; --size, ++p)
            reg = (reg << 8) ^ table[static_cast<std::uint8_t>(reg >> 120) ^ *p];
    register_ = reg;
}

// Out of line, after clearing the upper vector state: the 128-bit registers are copied with SSE
// instructions, which the widths above 64 cannot avoid.
void CrcEngine::ResetWide() {
    ClearUpperVectorState();
    register_ = initialRegister_;
}

void CrcEngine::UpdateWide(const std::uint8_t* p, std::size_t size) {
    std::size_t used = 0;
    register_ = wideFold_(*wideFoldConstants_, register_, p, size, used);
    UpdateTable(p + used, size - used);
}

CrcValue CrcEngine::ToRegister(CrcValue value) const {
    return refin_ ? ReflectBits(value, width_) : value << (registerBits_ - width_);
}

// Each clears the upper vector state first: making an engine copies 128-bit values with SSE
// instructions.
CrcValue ComputeCrc(const CrcModel& model, std::span<const std::uint8_t> bytes,
                    CrcEngineKind kind) {
    ClearUpperVectorState();
    CrcEngine engine(model, kind);
    engine.Update(bytes);
    return engine.Value();
}

CrcValue ComputeCrc(const CrcModel& model, std::string_view bytes, CrcEngineKind kind) {
    ClearUpperVectorState();
    CrcEngine engine(model, kind);
    engine.Update(bytes.data(), bytes.size());
    return engine.Value();
}

} // namespace kelvo
