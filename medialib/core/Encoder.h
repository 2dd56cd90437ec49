// The encoder node between the recorder and its file writers: brings every packet into the
// format the writer stores through a chain of codec nodes per kind (video, audio), built on the
// first packet of a kind and again when that kind's source format changes, and delivers the
// converted packets through packetEncoded in hand-in order, per kind. A kind without a chain is
// delivered on the calling thread. The end of a recording travels through both chains as two end
// markers; endOfStream fires once, after both, when everything handed in before them has been
// delivered.
//
// A copy of each packet goes into the chain, marked with the in-encoder bit (0x20) until it comes
// back. Each queue entry keeps its chain, so a chain replaced mid-recording delivers what it was
// given; initEncoder drops the entries of the chains it releases. A packet for which no chain can
// be built is dropped and reported through frameDropped (the recorder posts FrameDropped on it);
// endOfStream then carries 13, else 0. Chains link their last node to the encoder, which joins
// their hub: the owner ends the group with destroyHub. encoderLock is never held while a chain is
// built or linked, a packet handed to a chain, or a signal emitted.
#pragma once

#include "MediaErrors.h"
#include "MediaFormats.h"
#include "MediaNode.h"
#include "MediaPacket.h"

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace MediaLib {

class FileWriter;

class Encoder : public MediaNode {
public:
    using PacketPtr = std::shared_ptr<MediaPacket>;

    Encoder();
    ~Encoder() override;

    boost::signals2::signal<void(PacketPtr)> packetEncoded;
    boost::signals2::signal<void(Errors::Error)> endOfStream;
    boost::signals2::signal<void(PacketPtr)> frameDropped;

    bool checkStatus(Status) override { return true; }
    bool processMessage(std::shared_ptr<Messaging::Message>) override { return false; }

    // Keeps the mask for new audio chains, releases both chains with their queue entries, and
    // makes the next packet of each kind build a new chain. The format and writer are not used.
    void initEncoder(const ClipFormat& format, const std::shared_ptr<FileWriter>& writer, uint16_t audioChannelMask);
    // writer: the writer of the clip's main stream (may be empty).
    void encode(PacketPtr packet, const std::shared_ptr<FileWriter>& writer);
    void sendEndOfStream(PacketPtr packet, int recordId);
    // From the last node of a chain, or from the encoder itself for a kind without one.
    void newPacket(PacketPtr packet) override;

    // Entries handed in and not delivered, over all kinds.
    size_t pendingPackets();

private:
    struct Chain {
        MediaNodePtr first;
        MediaNodePtr last;
    };
    using ChainPtr = std::shared_ptr<Chain>;
    struct Entry {
        PacketPtr packet;
        ChainPtr chain; // null: handed to the encoder itself
    };
    struct Queue {
        std::deque<Entry> entries;
        bool emitting = false; // one thread delivers a queue at a time
    };
    enum Kind { VideoKind = 0, AudioKind = 1, OtherKind = 2 };

    static Kind kindOf(uint32_t flags);
    Errors::Error buildChain(const std::shared_ptr<FileWriter>& writer, const ClipFormat& source, ChainPtr& chain);
    bool videoCurrent(const ClipFormat& source) const;
    bool audioCurrent(const ClipFormat& source) const;
    void sendPackets(Kind kind);
    // Under the lock: counts delivered markers; true when this made the count reach 2.
    bool countMarkers(uint32_t markers);
    void keepRetired(ChainPtr chain);

    std::mutex mLock; // encoderLock: guards everything below
    Queue mQueues[3];
    ClipFormat mSourceFormat;
    bool mVideoBuilt = false;
    bool mAudioBuilt = false;
    ChainPtr mVideoChain;
    ChainPtr mAudioChain;
    uint32_t mEndOfStreamCount = 0;
    uint16_t mAudioChannelMask = 0;
    bool mBuildFailed = false;
    uint64_t mEpoch = 0; // counts initEncoder calls
    // Replaced chains whose last entries left the queue on a chain's own thread: released on the
    // next call from the recorder's side.
    std::vector<ChainPtr> mRetired;
};

} // namespace MediaLib
