// The S-record reader on any text: an image or an ImageError, never a crash; an image read is
// written and read back unchanged.
#include "core/image/image_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const bool lenient = input.Take<std::uint8_t>() & 1;
    const std::string text = input.Rest();
    kelvo::Image image;
    try {
        image = kelvo::ReadImageContent(text, "fuzz", kelvo::ImageFormat::SRecord, 0,
                                        {.ignoreRecordChecksums = lenient});
    } catch (const kelvo::ImageError&) {
        return 0;
    }
    const std::string written = kelvo::CollectText([&](const kelvo::ChunkSink& sink) {
        kelvo::WriteImage(image, kelvo::ImageFormat::SRecord, {}, sink);
    });
    const kelvo::Image again =
        kelvo::ReadImageContent(written, "again", kelvo::ImageFormat::SRecord, 0, {});
    // Every S-record file ends with a start address: 0 when the image has none.
    if (again.Ranges() != image.Ranges() || again.start != image.start.value_or(0))
        __builtin_trap();
    for (std::size_t i = 0; i < image.Segments().size(); ++i)
        if (again.Segments()[i].bytes != image.Segments()[i].bytes)
            __builtin_trap();
    return 0;
}
