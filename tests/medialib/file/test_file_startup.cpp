// The library's start-up registers the file formats: before MediaLib::initialize no writer or
// WAV parser is known (this program registers none itself), afterwards every container writer
// and the WAV parser are.
#include "FileParser.h"
#include "FileParserWav.h"
#include "FileWriter.h"
#include "MediaLibEntry.h"

#include <gtest/gtest.h>

using MediaLib::ClipFormat;
using MediaLib::FileParser;
using MediaLib::FileWriter;

TEST(FileFormatsStartup, InitializeRegistersParsersAndWriters)
{
    const uint32_t containers[] = {ClipFormat::DPX, ClipFormat::CINEON, ClipFormat::TGA,
                                   ClipFormat::AVI, ClipFormat::MOV,    ClipFormat::MP4};
    auto writerFor = [](uint32_t container) {
        ClipFormat f;
        f.container = container;
        f.frameDuration = 1;
        f.frameDurationScale = 25;
        f.image.type = MediaLib::ImageFormat::YUV8Bit;
        f.image.width = 1920;
        f.image.height = 1080;
        std::shared_ptr<FileWriter> w;
        const MediaLib::Errors::Error e = FileWriter::create(f, w, nullptr);
        return e == 0 && w ? 0u : e;
    };
    std::shared_ptr<FileParser> parser;
    for (uint32_t c : containers)
        EXPECT_EQ(writerFor(c), 6u) << c;
    EXPECT_EQ(FileParser::create("/tmp/x.wav", parser), 6u);

    MediaLib::initialize(nullptr, nullptr);
    for (uint32_t c : containers)
        EXPECT_EQ(writerFor(c), 0u) << c;
    EXPECT_EQ(FileParser::create("/tmp/x.wav", parser), 0u);
    EXPECT_NE(dynamic_cast<MediaLib::FileParserWav*>(parser.get()), nullptr);
    EXPECT_EQ(FileParser::create("/tmp/x.xyz", parser), 6u);
}
