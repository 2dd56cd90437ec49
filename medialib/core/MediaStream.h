// One stream of a clip, as far as the file side needs it today: its clip format, its shared
// metadata store, and the open file and parser it keeps (opaque here; the parser and file
// classes attach their objects). closeFile drops the open file and cached GOP buffers, and
// with true the parser as well. The stream's own lock serialises these calls.
#pragma once

#include "MediaBuffer.h"
#include "MediaFormats.h"
#include "MediaMetaData.h"

#include <memory>
#include <mutex>
#include <vector>

namespace MediaLib {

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
};

} // namespace MediaLib
