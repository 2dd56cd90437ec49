// A timeline: clips in play order that all play back in one mode, the timeline's clip format
// (fixed at creation). It keeps the active clip, the start frame of every clip (refreshed after
// each change of the list), maps timeline frames to clips, converts media times to frames and
// 0-to-1 seek positions and back, and reads and writes clip lists: edit decision lists through
// the EDL reader and writer, and plain lists of paths, one a line ('#' starts a comment).
// One recursive mutex guards each timeline; setActiveClip by index, getFormat, getFrameCount and
// canAdd take none. Clip calls made under it take the clip's own locks. Held through std::shared_ptr.
#pragma once

#include "MediaClip.h"
#include "MediaErrors.h"
#include "MediaFormats.h"
#include "MediaTime.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace MediaLib {

class TimeLine {
public:
    static std::shared_ptr<TimeLine> create(const ClipFormat& format);
    virtual ~TimeLine() = default;

    // Empties the list, then the EDL reader appends one clip per event; dropFrameSeen tells
    // whether the list declared drop-frame timecode. 6 when no EDL reader is installed.
    virtual Errors::Error readEDL(const boost::filesystem::path& path, bool dropFrame, bool& dropFrameSeen) = 0;
    // Empties the list, then one clip per usable path line; 4 no such file, 5 cannot be opened.
    virtual Errors::Error readBDL(const wchar_t* path) = 0;
    // 15 for a clip that does not play in the timeline's mode.
    virtual Errors::Error appendClip(std::shared_ptr<Clip> clip) = 0;
    // 1 when the clip is not in the list.
    virtual Errors::Error removeClip(std::shared_ptr<Clip> clip) = 0;
    // After `after` (empty: at the front); 15 incompatible, 1 `after` not in the list.
    virtual Errors::Error insertClip(std::shared_ptr<Clip> after, std::shared_ptr<Clip> clip) = 0;
    // The compatible clips of list, the active clip kept when it is among them.
    virtual Errors::Error update(std::vector<std::shared_ptr<Clip>>& list) = 0;
    virtual void asyncOpenFiles() = 0;
    virtual Errors::Error writeEDL(const boost::filesystem::path& path, bool dropFrame) = 0;
    virtual void getClipList(std::vector<std::shared_ptr<Clip>>& list) = 0;
    virtual unsigned getClipListSize() = 0;
    virtual bool empty() = 0;
    // Empty for an empty list or an active index past the end.
    virtual std::shared_ptr<Clip> getActiveClip() = 0;
    virtual bool setActiveClip(unsigned index) = 0;
    virtual bool setActiveClip(std::shared_ptr<Clip> clip) = 0;
    virtual bool activateNextClip(bool wrap) = 0;
    virtual bool activatePrevClip(bool wrap) = 0;
    virtual bool activateFirstClip() = 0;
    // The clip before the active one (the last with wrap) has clip's name.
    virtual bool isThePreviousClip(std::shared_ptr<Clip> clip, bool wrap) = 0;
    virtual const ClipFormat& getFormat() const = 0;
    virtual long long getFrameCount() const = 0;
    // The clip holding timeline frame `frame` and its start; false outside [0, frame count).
    virtual bool getClipForFrame(long long frame, std::shared_ptr<Clip>& clip, long long& start) = 0;
    virtual bool getOffsetForClip(std::shared_ptr<Clip>& clip, long long& start) = 0;
    // Position in [0, 1]: 0 for frame 0, (n + 1) / frame count for frame n.
    virtual double seekPosFromTime(const MediaTimeBase<long long>& time) = 0;
    virtual long long seekPosToFrame(double position) = 0;
    // Into [0, frame count) by the looping modulo; 0 without frames.
    virtual long long normalizeFrameNumber(long long frame) = 0;
};

class TimeLineImp final : public TimeLine {
public:
    explicit TimeLineImp(const ClipFormat& format);

    Errors::Error readEDL(const boost::filesystem::path& path, bool dropFrame, bool& dropFrameSeen) override;
    // Lines longer than 1022 bytes, lines holding NUL and lines that are not UTF-8 are skipped
    // with a log line; relative paths are taken beside the list file.
    Errors::Error readBDL(const wchar_t* path) override;
    Errors::Error appendClip(std::shared_ptr<Clip> clip) override;
    Errors::Error removeClip(std::shared_ptr<Clip> clip) override;
    Errors::Error insertClip(std::shared_ptr<Clip> after, std::shared_ptr<Clip> clip) override;
    Errors::Error update(std::vector<std::shared_ptr<Clip>>& list) override;
    void asyncOpenFiles() override;
    Errors::Error writeEDL(const boost::filesystem::path& path, bool dropFrame) override;
    void getClipList(std::vector<std::shared_ptr<Clip>>& list) override;
    unsigned getClipListSize() override;
    bool empty() override;
    std::shared_ptr<Clip> getActiveClip() override;
    bool setActiveClip(unsigned index) override;
    bool setActiveClip(std::shared_ptr<Clip> clip) override;
    bool activateNextClip(bool wrap) override;
    bool activatePrevClip(bool wrap) override;
    bool activateFirstClip() override;
    bool isThePreviousClip(std::shared_ptr<Clip> clip, bool wrap) override;
    const ClipFormat& getFormat() const override { return mFormat; }
    long long getFrameCount() const override { return mFrameCount; }
    bool getClipForFrame(long long frame, std::shared_ptr<Clip>& clip, long long& start) override;
    bool getOffsetForClip(std::shared_ptr<Clip>& clip, long long& start) override;
    double seekPosFromTime(const MediaTimeBase<long long>& time) override;
    long long seekPosToFrame(double position) override;
    long long normalizeFrameNumber(long long frame) override;

    void clear();
    // Called with the lock held.
    void updateTimeLineCache();
    bool canAdd(const ClipFormat& format) const;

    static constexpr size_t kMaxListLine = 1022;

private:
    std::vector<std::shared_ptr<Clip>> mClips;
    std::atomic<unsigned> mActiveClip{0}; // setActiveClip by index takes no lock
    const ClipFormat mFormat;
    std::atomic<long long> mFrameCount{0}; // read without the lock
    std::vector<long long> mClipStarts;
    std::recursive_mutex mMutex;
};

} // namespace MediaLib
