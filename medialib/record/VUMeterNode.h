// A pass-through node that meters the audio flowing through it: per block of one window (one
// frame of the timeline's format after TimeLineChanged, 1/30 s before) one peak level per channel
// on a 0-100 scale (60 dB range), handed with the meter id to the level callback. Direct mode
// hands each vector over at once, on the delivering thread and without the lock; delayed mode
// keeps them by block time until drawDelayed reaches that time, and calls the callback under the
// node's lock (the callback must not call back into the node). Replaced level sets are freed on
// the next housekeeping message. Every packet passes on unchanged.
//
// Packets are not trusted: a window is taken only when 0 < value <= timescale, a packet is
// metered only as far as its first buffer holds whole sample frames, and a block size of 0
// meters nothing.
#pragma once

#include "MediaNode.h"
#include "MediaTime.h"

#include <boost/function.hpp>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class IPlexaVideoFrame;

namespace MediaLib {

class VUMeterNode : public MediaNode {
public:
    using Levels = std::vector<double>;
    using LevelCallback = boost::function<void(const Levels&, int)>;
    using LevelSet = std::map<long long, Levels>;
    // Recognises the library's presentation of a packet as a driver frame: true when frame is
    // one, with the wrapped packet's seek flag and the presented stream's time.
    using FrameProbe = std::function<bool(IPlexaVideoFrame* frame, bool& seekFrame, MediaTime& time)>;

    VUMeterNode(LevelCallback levelCallback, bool directUpdate, int meterId);
    ~VUMeterNode() override;

    bool checkStatus(Status) override { return true; }
    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    void onDestroy() override {}
    void newPacket(std::shared_ptr<MediaPacket> packet) override;

    void setDirectUpdate(bool direct) { mDirectUpdate = direct; }
    void drawDelayed(MediaTime& time);
    void onDrawFrame(IPlexaVideoFrame* frame);

    static FrameProbe setFrameProbe(FrameProbe probe);

    // The level value of a peak as a fraction of full scale.
    static double levelOf(double peakOverFullScale);

    MediaTime window() const;
    size_t storedLevels();
    size_t retiredSets();

private:
    long long toWindow(const MediaTime& t, const MediaTime& window) const;
    void newLevelSet();
    void meter(MediaPacket& packet);

    std::shared_ptr<LevelSet> mLevels;
    std::list<std::shared_ptr<LevelSet>> mRetired;
    std::atomic<bool> mDirectUpdate;
    const int mMeterId;
    LevelCallback mLevelCallback;
    std::mutex mLock;
    mutable std::mutex mWindowLock; // leaf: the window alone
    MediaTime mWindow{100, 3000};
};

} // namespace MediaLib
