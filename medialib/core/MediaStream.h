// One stream of a clip, as far as the file side needs it today: its clip format, its shared
// metadata store, and the open file and parser it keeps (opaque here; the parser and file
// classes attach their objects). closeFile drops the open file and cached GOP buffers, and
// with true the parser as well. The stream's own lock serialises these calls.
#pragma once

#include "MediaBuffer.h"
#include "MediaFormats.h"
#include "MediaMetaData.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace MediaLib {

// A kind and a shared buffer of codec set-up data (for H.264 and HEVC the avcC/hvcC record).
struct GenericCodecDescriptor {
    uint32_t kind = 0;
    std::shared_ptr<IBuffer> data;
};

class MediaStream {
public:
    explicit MediaStream(std::shared_ptr<MetaDataStore> store = nullptr);

    const ClipFormat& getFormat() const { return mFormat; }
    void setFormat(const ClipFormat& format) { mFormat = format; }
    std::shared_ptr<MetaDataStore> getMetaData() const { return mStore; }

    // Keeps file and parser objects (either may be null) until closeFile lets them go.
    void attachFile(std::shared_ptr<void> file, std::shared_ptr<void> parser);
    bool hasOpenFile() const;
    void closeFile(bool dropParser);

    // The codec configuration stored for a compressed image type; false when there is none.
    bool getCodecParameters(ImageFormat::Formats type, GenericCodecDescriptor& out) const
    {
        std::lock_guard<std::recursive_mutex> g(mLock);
        auto it = mCodecParameters.find(type);
        if (it == mCodecParameters.end() || !it->second.data)
            return false;
        out = it->second;
        return true;
    }
    void setCodecParameters(ImageFormat::Formats type, const GenericCodecDescriptor& d)
    {
        std::lock_guard<std::recursive_mutex> g(mLock);
        mCodecParameters[type] = d;
    }

    // Store setters.
    void setDropFrame(bool drop) { mStore->setValue<bool>(L"MediaLib:isDropFrame", drop); }
    void changePath(const std::wstring& path) { mStore->setValue<std::wstring>(L"MediaLib:clipPath", path); }
    void setSequenceStart(unsigned start) { mStore->setValue<unsigned>(L"MediaLib::sequenceStart", start); }
    void setSequencePrefix(const std::wstring& prefix)
    {
        mStore->setValue<std::wstring>(L"MediaLib:sequencePrefix", prefix);
    }

private:
    mutable std::recursive_mutex mLock;
    ClipFormat mFormat;
    std::shared_ptr<MetaDataStore> mStore;
    std::shared_ptr<void> mFile;
    std::shared_ptr<void> mParser;
    std::vector<std::shared_ptr<IBuffer>> mGopBuffers;
    std::map<uint32_t, GenericCodecDescriptor> mCodecParameters;
};

} // namespace MediaLib
