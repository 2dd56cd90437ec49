// A clip that answers every call with an empty or refusing value: no streams, no mapping, no
// length, stream adds and copies refused, always online and open. Tests derive from it and
// override only the answers they need.
#pragma once

#include "MediaClip.h"

#include <memory>
#include <string>

namespace mediatest {

// Gives tests a concrete clip with no media behind it. It keeps no state, so setters and the open,
// close, delete and path calls do nothing, and no answer depends on an earlier call. Output
// parameters are left as the caller passed them, so a caller must set them before the call. The
// answers are independent of each other: a derived clip that has streams must override the count,
// lookup, validity and mapping methods together to stay consistent.
class StandInClip : public MediaLib::Clip {
public:
    using ClipFormat = MediaLib::ClipFormat;
    using ClipOffsetMap = MediaLib::ClipOffsetMap;
    using MediaStream = MediaLib::MediaStream;
    using MetaDataStore = MediaLib::MetaDataStore;
    using TimeCode = Vyn::Util::CTimeCode;

    // Refuses with a nonzero error and leaves the output pointer untouched.
    MediaLib::Errors::Error createCopy(std::shared_ptr<Clip>&) override { return 1; }
    MediaLib::Errors::Error addStream(const std::wstring&, std::shared_ptr<MetaDataStore>, int&) override { return 1; }
    MediaLib::Errors::Error addStream(const boost::filesystem::path&, std::shared_ptr<MetaDataStore>, int&,
                                      std::shared_ptr<MediaStream>) override
    {
        return 1;
    }
    MediaLib::Errors::Error addStream(std::shared_ptr<MetaDataStore>, int&) override { return 1; }
    // Names stream 0 although isValidStreamId refuses it and getMainStream returns null.
    int getMainStreamId() override { return 0; }
    int getMappedVideoStreamId(unsigned, int*) override { return -1; }
    int getMappedAudioStreamId(unsigned, int*) override { return -1; }
    unsigned getStreamCount(unsigned) override { return 0; }
    std::shared_ptr<MediaStream> getStream(int) override { return nullptr; }
    std::shared_ptr<MediaStream> getMainStream() override { return nullptr; }
    // Ends a walk over the streams at its first step.
    bool getNextStreamId(int, int&) override { return false; }
    void swapStreams() override {}
    bool isValidStreamId(int) override { return false; }
    void getStreamRoleInfo(int&, int&, int&) override {}
    void setIsDropFrame(bool) override {}
    bool getIsDropFrame() override { return false; }
    void openFiles() override {}
    void openFilesAsync() override {}
    void closeFiles(bool) override {}
    void deleteFiles() override {}
    // Adds no entry, so the map keeps whatever it held.
    void getVideoOffsets(long long, ClipOffsetMap&, bool) override {}
    void getAudioOffsets(MediaLib::MediaTimeBase<long long>, ClipOffsetMap&) override {}
    bool isOnline() override { return true; }
    // Is false even when a clip is compared with itself.
    bool isSameClip(const std::shared_ptr<Clip>&) override { return false; }
    MediaLib::MediaTimeBase<long long> getLength() override { return {}; }
    long long getFrameCount() override { return 0; }
    void changePath(const std::wstring&) override {}
    TimeCode getInTimeCodeAsTc() override { return TimeCode(Vyn::Util::TimeCodeFormat(0)); }
    TimeCode getOutTimeCodeAsTc() override { return TimeCode(Vyn::Util::TimeCodeFormat(0)); }
    TimeCode getDurationTimeCodeAsTc() override { return TimeCode(Vyn::Util::TimeCodeFormat(0)); }
    unsigned getPlaybackThreshold(bool) override { return 0; }
    void setInTimeCodeWithTc(const TimeCode&) override {}
    bool referencesSameFiles(const std::shared_ptr<Clip>&) override { return false; }
    ClipFormat getFormat() override { return {}; }
    ClipFormat getStreamFormat(int) override { return {}; }
    bool isAsyncOpenInProgress() override { return false; }
    // Matches openFiles doing nothing: the clip counts as open from the start.
    bool isOpened() override { return true; }
};

} // namespace mediatest
