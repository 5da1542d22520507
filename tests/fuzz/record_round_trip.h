// A record reader on any text: an image or an ImageError, never a crash; an image read is
// written in the same format and read back unchanged.
#pragma once

#include "core/image/image_file.h"
#include "fuzz_input.h"

// `startWritten` is the start address the format writes for an image's start address.
template <typename StartWritten>
int FuzzRecordRoundTrip(const std::uint8_t* data, std::size_t size, kelvo::ImageFormat format,
                        StartWritten startWritten) {
    FuzzInput input(data, size);
    const bool lenient = input.Take<std::uint8_t>() & 1;
    const std::string text = input.Rest();
    kelvo::Image image;
    try {
        image =
            kelvo::ReadImageContent(text, "fuzz", format, 0, {.ignoreRecordChecksums = lenient});
    } catch (const kelvo::ImageError&) {
        return 0;
    }
    const std::string written = kelvo::CollectText(
        [&](const kelvo::ChunkSink& sink) { kelvo::WriteImage(image, format, {}, sink); });
    const kelvo::Image again = kelvo::ReadImageContent(written, "again", format, 0, {});
    if (again.Ranges() != image.Ranges() || again.start != startWritten(image.start))
        __builtin_trap();
    for (std::size_t i = 0; i < image.Segments().size(); ++i)
        if (again.Segments()[i].bytes != image.Segments()[i].bytes)
            __builtin_trap();
    return 0;
}
