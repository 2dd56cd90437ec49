// The MXF container parser for ".mxf": files that keep each essence track of a clip in a file of
// its own, all sharing one material package. Takes the clip's format, length and start timecode
// from the file through MXFParser, finds the sibling files of the same clip, and says where each
// video frame or audio block lies. Only VC-3 (DNxHD) pictures, by their coding label checked
// against the frame's compression id, and clip-wrapped Motion JPEG are accepted, with at most one
// sound track per file. No lock: the media stream serialises calls.
#pragma once

#include "FileParser.h"
#include "MXFParser.h"

#include <memory>
#include <string>
#include <vector>

namespace MediaLib {

// The stem without its track suffix ("V", "A1".."A9", "A10".."A19"); "" for any other stem.
std::wstring getClipNameFromFileName(const boost::filesystem::path& path);

class FileParserMXF : public FileParser {
public:
    static Errors::Error create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out);
    explicit FileParserMXF(const boost::filesystem::path& path);
    ~FileParserMXF() override;

    void getVideoOffset(MediaTimeBase<long long> time, ClipOffset& offset, bool exact) override;
    void getAudioOffset(MediaTimeBase<long long> time, ClipOffset& offset) override;
    Errors::Error getClipLength(MediaTimeBase<long long>& length) override;
    void findAdditionalFiles(std::vector<boost::filesystem::path>& files) override;
    void audioMapping(unsigned short& mask) override;
    const MXFParser* wrapper() const { return mWrapper.get(); }

protected:
    void parseMetaDataImp(std::shared_ptr<MetaDataStore> store) override;

private:
    std::unique_ptr<MXFParser> mWrapper;
    std::vector<int> mVideoTracks;
    std::vector<int> mAudioTracks;
};

// Registers the MXF parser for ".mxf".
void registerMxfParser();

} // namespace MediaLib
