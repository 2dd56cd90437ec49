#include "MediaStream.h"

namespace MediaLib {

MediaStream::MediaStream(std::shared_ptr<MetaDataStore> store)
    : mStore(store ? std::move(store) : std::make_shared<MetaDataStore>())
{
}

void MediaStream::attachFile(std::shared_ptr<void> file, std::shared_ptr<void> parser)
{
    std::lock_guard<std::recursive_mutex> g(mLock);
    mFile = std::move(file);
    mParser = std::move(parser);
}

bool MediaStream::hasOpenFile() const
{
    std::lock_guard<std::recursive_mutex> g(mLock);
    return mFile != nullptr;
}

void MediaStream::closeFile(bool dropParser)
{
    std::lock_guard<std::recursive_mutex> g(mLock);
    mGopBuffers.clear();
    mFile.reset();
    if (dropParser)
        mParser.reset();
}

} // namespace MediaLib
