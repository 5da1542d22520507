#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/hex_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Hex decoding and encoding for the record formats, by table: tens of megabytes of records are
// read and written per image.
namespace kelvo::hex_digits {

inline constexpr const std::array<std::int8_t, 256>& kValues = kHexDigitValues;

// Decodes `size` characters, two per byte, into `out` (an odd last character is checked, not
// stored) and adds the bytes to `sum`. Returns false when one is not a hex digit.
inline bool Decode(const char* text, std::size_t size, std::uint8_t* out, unsigned& sum) {
    int bad = 0;
    std::size_t i = 0;
    const std::size_t pairs = size / 2;
    const auto* chars = reinterpret_cast<const unsigned char*>(text);
#if defined(__SSE2__)
    // Sixteen digits at a time, the last sixteen overlapping the ones before: every record of 8
    // bytes or more is all this.
    if (pairs >= 8) {
        const __m128i zero = _mm_setzero_si128();
        __m128i wrong = zero;
        __m128i sums = zero;
        // The 8 bytes from byte `at` on; `fresh` of them, the last ones, are added to the sum.
        const auto block = [&](std::size_t at, int fresh) {
            const __m128i digits =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + 2 * at));
            const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
            // Unsigned comparisons by signed ones with the top bit flipped.
            const __m128i decimal = _mm_sub_epi8(digits, _mm_set1_epi8('0'));
            const __m128i isDecimal = _mm_cmplt_epi8(_mm_xor_si128(decimal, flip),
                                                     _mm_set1_epi8(static_cast<char>(0x80 + 10)));
            const __m128i letter =
                _mm_sub_epi8(_mm_or_si128(digits, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
            const __m128i isLetter = _mm_cmplt_epi8(_mm_xor_si128(letter, flip),
                                                    _mm_set1_epi8(static_cast<char>(0x80 + 6)));
            wrong = _mm_or_si128(
                wrong, _mm_andnot_si128(_mm_or_si128(isDecimal, isLetter), _mm_set1_epi8(-1)));
            const __m128i values =
                _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                             _mm_andnot_si128(isDecimal, _mm_add_epi8(letter, _mm_set1_epi8(10))));
            // Each 16-bit lane holds the high digit's value in its low byte, the low digit's
            // above.
            const __m128i high = _mm_and_si128(_mm_slli_epi16(values, 4), _mm_set1_epi16(0x00F0));
            const __m128i low = _mm_srli_epi16(values, 8);
            const __m128i bytes = _mm_packus_epi16(_mm_or_si128(high, low), zero);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), bytes);
            const __m128i added = _mm_srl_epi64(bytes, _mm_cvtsi32_si128(8 * (8 - fresh)));
            sums = _mm_add_epi64(sums, _mm_sad_epu8(added, zero));
        };
        for (; i + 8 <= pairs; i += 8)
            block(i, 8);
        if (i < pairs)
            block(pairs - 8, static_cast<int>(pairs - i));
        i = pairs;
        if (_mm_movemask_epi8(wrong) != 0)
            bad = -1;
        sum += static_cast<unsigned>(_mm_cvtsi128_si32(sums));
    }
#endif
    for (; i < pairs; ++i) {
        const int high = kValues[chars[2 * i]];
        const int low = kValues[chars[2 * i + 1]];
        bad |= high | low;
        out[i] = static_cast<std::uint8_t>(high << 4 | low);
        sum += out[i];
    }
    if (size % 2 != 0)
        bad |= kValues[chars[size - 1]];
    return bad >= 0;
}

// The first character of `text` that is not a hex digit.
[[nodiscard]] inline char FirstNonHex(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (kValues[static_cast<unsigned char>(text[i])] < 0)
            return text[i];
    return '0';
}

// The two uppercase digits of each byte.
inline constexpr std::array<char, 512> kPairs = [] {
    std::array<char, 512> pairs{};
    for (int byte = 0; byte < 256; ++byte) {
        pairs[static_cast<std::size_t>(2 * byte)] = kHexDigits[byte >> 4];
        pairs[static_cast<std::size_t>(2 * byte + 1)] = kHexDigits[byte & 0xF];
    }
    return pairs;
}();

// Two uppercase digits of a byte at `out`.
inline char* Put(char* out, std::uint8_t byte) {
    std::memcpy(out, kPairs.data() + 2u * byte, 2);
    return out + 2;
}

// Two uppercase digits of each of `size` bytes at `out`, the bytes added to `sum`; returns the
// end of the digits.
inline char* Encode(char* out, const std::uint8_t* bytes, std::size_t size, unsigned& sum) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto characters = [](__m128i values) {
        const __m128i letters =
            _mm_and_si128(_mm_cmpgt_epi8(values, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
        return _mm_add_epi8(_mm_add_epi8(values, _mm_set1_epi8('0')), letters);
    };
    __m128i sums = zero;
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i nibble = _mm_set1_epi8(0x0F);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(block, 4), nibble);
        const __m128i low = _mm_and_si128(block, nibble);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                         characters(_mm_unpacklo_epi8(high, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16),
                         characters(_mm_unpackhi_epi8(high, low)));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(block, zero));
    }
    sum += static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi64(sums, _mm_srli_si128(sums, 8))));
#endif
    for (; i < size; ++i) {
        sum += bytes[i];
        std::memcpy(out + 2 * i, kPairs.data() + 2u * bytes[i], 2);
    }
    return out + 2 * size;
}

// A byte as the error messages show it: "0x" and two uppercase digits.
[[nodiscard]] inline std::string ShownByte(std::uint8_t byte) {
    std::string text = "0x00";
    Put(text.data() + 2, byte);
    return text;
}

// A character as the error messages show it: itself when printable, else its code.
[[nodiscard]] inline std::string Shown(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F)
        return std::string("'") + c + "'";
    return "the byte " + ShownByte(code);
}

} // namespace kelvo::hex_digits
