// Random CRC models of every width and random data, fed whole and in pieces to every engine
// this processor runs (folding above width 64 too), against the CRC's bitwise definition; every
// prefix up to 300 bytes is checked as well, where the short-message paths run.
#include "core/crc/crc_engine.h"

#include <algorithm>
#include <span>
#include <vector>

#include "../core/crc_reference.h"
#include "fuzz_input.h"

namespace {

kelvo::CrcValue Bits(FuzzInput& input, int width) {
    const auto low = input.Take<std::uint64_t>();
    const auto high = input.Take<std::uint64_t>();
    const kelvo::CrcValue value = (static_cast<kelvo::CrcValue>(high) << 64) | low;
    return width == 128 ? value : value & ((kelvo::CrcValue{1} << width) - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    kelvo::CrcModel model;
    model.width = 1 + input.Take<std::uint8_t>() % kelvo::kMaxCrcWidth;
    const auto flags = input.Take<std::uint8_t>();
    model.refin = flags & 1;
    model.refout = flags & 2;
    model.poly = Bits(input, model.width);
    model.init = Bits(input, model.width);
    model.xorout = Bits(input, model.width);
    std::vector<std::size_t> cuts(input.Take<std::uint8_t>() % 5);
    for (auto& cut : cuts)
        cut = input.Take<std::uint16_t>();
    const std::string rest = input.Rest();
    std::vector<std::uint8_t> bytes(rest.begin(), rest.end());
    // Flag 4 repeats the data past 40 KiB, where the engines run their long-data paths.
    if ((flags & 4) && !bytes.empty())
        while (bytes.size() < 40000)
            bytes.insert(bytes.end(), rest.begin(), rest.end());
    for (auto& cut : cuts)
        cut %= bytes.size() + 1;
    cuts.push_back(0);
    cuts.push_back(bytes.size());
    std::sort(cuts.begin(), cuts.end());

    const kelvo::CrcValue expected = kelvo::reference::Crc(model, bytes);
    std::vector<kelvo::CrcEngineKind> kinds{kelvo::CrcEngineKind::Table,
                                            kelvo::CrcEngineKind::Automatic};
    if (kelvo::FoldingAvailable(model.width)) {
        kinds.push_back(kelvo::CrcEngineKind::Folding);
        kinds.push_back(kelvo::CrcEngineKind::Folding128);
    }
    kelvo::reference::BitwiseCrc prefix(model);
    for (std::size_t length = 0; length <= std::min<std::size_t>(bytes.size(), 300); ++length) {
        if (length > 0)
            prefix.Byte(bytes[length - 1]);
        for (kelvo::CrcEngineKind kind : kinds)
            if (kelvo::ComputeCrc(model, std::span(bytes).first(length), kind) != prefix.Value())
                __builtin_trap();
    }
    for (kelvo::CrcEngineKind kind : kinds) {
        if (kelvo::ComputeCrc(model, bytes, kind) != expected)
            __builtin_trap();
        kelvo::CrcEngine engine(model, kind);
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
            engine.Update(bytes.data() + cuts[i], cuts[i + 1] - cuts[i]);
        if (engine.Value() != expected)
            __builtin_trap();
    }
    return 0;
}
