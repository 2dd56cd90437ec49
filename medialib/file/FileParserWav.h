// The parser of WAVE files: the clip's audio format and sample count, and where each stretch
// of up to one second of audio lies. Playback takes 48,000 Hz integer PCM only (16 otherwise
// for the sample format, 17 for the rate; the format is stored all the same).
#pragma once

#include "FileParser.h"
#include "WAVFile.h"

#include <memory>

namespace MediaLib {

class FileParserWav : public FileParser {
public:
    static Errors::Error create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out);
    explicit FileParserWav(const boost::filesystem::path& path);

    void getVideoOffset(MediaTimeBase<long long> time, ClipOffset& offset, bool exact) override;
    void getAudioOffset(MediaTimeBase<long long> time, ClipOffset& offset) override;
    Errors::Error getClipLength(MediaTimeBase<long long>& length) override;

protected:
    void parseMetaDataImp(std::shared_ptr<MetaDataStore> store) override;

private:
    std::unique_ptr<WAVParser> mParser;
    bool mDone = false;
};

// Registers the WAV parser for ".wav".
void registerWavParser();

} // namespace MediaLib
