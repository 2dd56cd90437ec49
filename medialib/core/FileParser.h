// Base of every container parser and the factory that picks the parser by file extension.
// A parser is made by create (nothing read yet), fills the clip format and metadata store in
// parseMetaData and then answers where frames and audio blocks lie. No lock: the media stream
// serialises calls. Parsers of other containers register their maker for their extension.
#pragma once

#include "ClipOffset.h"
#include "MediaErrors.h"
#include "MediaFormats.h"
#include "MediaMetaData.h"
#include "MediaTime.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace MediaLib {

class FileParser : public ICodecParameters {
public:
    enum Flags : uint32_t { ImageSequence = 1, KeepFileOpen = 2 };
    using Maker = std::function<Errors::Error(const boost::filesystem::path&, std::shared_ptr<FileParser>&)>;

    explicit FileParser(const boost::filesystem::path& path);
    ~FileParser() override;

    // Always leaves a parser in out whose status is the result: 0 for a known extension,
    // 6 for an unknown one, 4 for an empty path.
    static Errors::Error create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out);
    // Sets (or with an empty maker clears) the maker of one of the recognised extensions
    // (".avi", ".dpx", ".cin", ".mov", ".mp4", ".wav", ".mxf", ".aif"); false for others.
    static bool registerParser(const std::wstring& extension, Maker maker);

    void init(std::shared_ptr<FileParser> self);
    bool isOutdated() const;

    ClipFormat getCodecFormat() override { return mFormat; }
    bool getCodecParameters(ImageFormat::Formats, GenericCodecDescriptor&) override { return false; }
    bool getCodecParameters(MovDecoderParameters&) override { return false; }
    bool getCodecParameters(Mp4aDecoderParameters&) override { return false; }

    virtual void parseMetaData(std::shared_ptr<MetaDataStore> store);
    virtual void getVideoOffset(MediaTimeBase<long long> time, ClipOffset& offset, bool exact);
    virtual void getAudioOffset(MediaTimeBase<long long> time, ClipOffset& offset);
    virtual Errors::Error getDataOffset(const void* header, unsigned& offset, unsigned& size);
    virtual Errors::Error getClipLength(MediaTimeBase<long long>& length);
    virtual Errors::Error clipTimeToMediaTime(const MediaTimeBase<long long>& clip, MediaTimeBase<long long>& media);
    virtual Errors::Error getVideoDisplayTime(const MediaTimeBase<long long>& media, MediaTimeBase<long long>& display);
    virtual bool getModifiedTime(long& seconds) const;
    virtual bool isOnline() const;
    virtual void findAdditionalFiles(std::vector<boost::filesystem::path>& files);
    // Low n bits set for n audio channels (0 for none, 0xFFFF from 16 on).
    virtual void audioMapping(unsigned short& mask);

    Errors::Error getStatus() const { return mStatus; }
    uint32_t getFlags() const { return mFlags; }
    const boost::filesystem::path& getPath() const { return mPath; }
    ClipFormat& format() { return mFormat; }
    long long getRecordedModifiedTime() const { return mModifiedTime; }

protected:
    virtual void parseMetaDataImp(std::shared_ptr<MetaDataStore> store);

    Errors::Error mStatus;
    uint32_t mFlags = 0;
    boost::filesystem::path mPath;
    long long mModifiedTime = 0;
    ClipFormat mFormat;
    std::weak_ptr<FileParser> mSelf;
};

} // namespace MediaLib
