#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/crc/crc_fold.h"
#include "core/crc/crc_model.h"

namespace kelvo {

// Which computation a CrcEngine runs. All give identical results.
enum class CrcEngineKind {
    Automatic,  // folding where the processor allows it, else the table
    Table,      // slice-by-16 tables up to width 64, a byte table above; runs everywhere
    Folding,    // carry-less multiply folding, x86-64 with PCLMULQDQ; 512-bit VPCLMULQDQ where
                // the processor has it. Above width 64 data from 64 bytes folds in a 128-bit
                // register, the last few bytes through the byte table.
    Folding128, // the same with 128-bit PCLMULQDQ only
};

// Whether this processor can run the folding engine for the given width.
[[nodiscard]] bool FoldingAvailable(int width);
// Whether the folding engine uses 512-bit VPCLMULQDQ here (else 128-bit PCLMULQDQ).
[[nodiscard]] bool WideFoldingAvailable();

struct CrcEngineTables;

// An incremental CRC: feeding data in pieces gives the same value as feeding it whole. Engines
// of a recently used polynomial share its tables, so making one costs little.
class CrcEngine {
  public:
    // Throws std::invalid_argument when folding is asked for and FoldingAvailable is false.
    explicit CrcEngine(const CrcModel& model, CrcEngineKind kind = CrcEngineKind::Automatic);

    // Back to the state before any data.
    // Reset, Update and Value are inline: a short message's CRC then costs no call besides the
    // computation itself. Up to width 64 they move no 128-bit value, which the compiler would
    // copy with an SSE instruction in the caller's encoding: after a caller's AVX code that
    // leaves the upper vector state dirty, a legacy-encoded one costs a transition
    // (bench/README.md, "Upper vector state").
    void Reset() {
        if (width_ <= 64)
            register64_ = initialRegister64_;
        else
            ResetWide();
    }
    void Update(std::span<const std::uint8_t> bytes) { Update(bytes.data(), bytes.size()); }
    void Update(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        if (fold_)
            register64_ = fold_(*foldConstants_, register64_, p, size);
        else if (wideFoldConstants_ && size >= kMinimumWideFoldBytes)
            UpdateWide(p, size);
        else
            UpdateTable(p, size);
    }
    // The CRC of the data fed so far (reflected and XORed as the model says). A reflected
    // register already holds the remainder as refout states it.
    [[nodiscard]] CrcValue Value() const {
        // One test rather than three and a shift by a count in memory, which costs a short
        // message's CRC a few per cent (bench/README.md, "The reflected 64-bit model at 16 to
        // 512 bytes").
        if (plainValue_)
            return register64_ ^ static_cast<std::uint64_t>(xorout_);
        if (width_ <= 64) {
            const std::uint64_t remainder = register64_ >> valueShift_;
            return (refin_ == refout_
                        ? remainder
                        : static_cast<std::uint64_t>(ReflectBits(remainder, width_))) ^
                   static_cast<std::uint64_t>(xorout_);
        }
        const CrcValue remainder = register_ >> valueShift_;
        return (refin_ == refout_ ? remainder : ReflectBits(remainder, width_)) ^ xorout_;
    }
    // The computation actually chosen (never Automatic).
    [[nodiscard]] CrcEngineKind Kind() const { return kind_; }

  private:
    void ResetWide();
    void UpdateTable(const std::uint8_t* data, std::size_t size);
    void UpdateWide(const std::uint8_t* data, std::size_t size);
    template <typename T>
    void UpdateSliced(const T* table, const std::uint8_t* data, std::size_t size);
    // The register's form of an unreflected remainder.
    [[nodiscard]] CrcValue ToRegister(CrcValue value) const;

    int width_;
    bool refin_;
    bool refout_;
    CrcValue poly_;
    CrcValue xorout_;
    CrcEngineKind kind_;
    // The register has 32 bits up to width 32 in the table engine, 64 up to 64 (and always in
    // the folding engine), else 128: reflected models keep it in the low bits, the others
    // left-aligned. Up to width 64 it is `register64_`, above `register_`: a short message's
    // CRC then moves no 128-bit values.
    int registerBits_;
    int valueShift_; // from the register to the remainder's bits: 0 when reflected
    // Up to width 64, when the register needs neither a shift nor a reflection to be the value.
    bool plainValue_ = false;
    CrcValue initialRegister_ = 0;
    CrcValue register_ = 0;
    std::uint64_t initialRegister64_ = 0;
    std::uint64_t register64_ = 0;
    // The tables and folding constants of the polynomial, shared by engines of the same one.
    std::shared_ptr<const CrcEngineTables> prepared_;
    // The folding engine's function and its constants (in prepared_), up to width 64.
    CrcFoldFunction fold_ = nullptr;
    const CrcFoldConstants* foldConstants_ = nullptr;
    // Folding above width 64: its function and constants (in prepared_).
    CrcWideFoldFunction wideFold_ = nullptr;
    const CrcWideFoldConstants* wideFoldConstants_ = nullptr;
};

// The CRC of the bytes in one call.
[[nodiscard]] CrcValue ComputeCrc(const CrcModel& model, std::span<const std::uint8_t> bytes,
                                  CrcEngineKind kind = CrcEngineKind::Automatic);
[[nodiscard]] CrcValue ComputeCrc(const CrcModel& model, std::string_view bytes,
                                  CrcEngineKind kind = CrcEngineKind::Automatic);

} // namespace kelvo
