// The base of every pipeline node: one output link along which packets travel (a strong
// reference downstream, none back), a weak reference to the node itself, the four format lists
// (accepted and produced image and audio formats) and a fixed node kind (2 hands media to a
// device or sink, 3 every other node). Linking merges the two nodes' hubs (the output node's
// survives when it is a master hub); unlinking never splits a hub. The output link has a small
// lock of its own, so a node may be relinked while packets pass through it; nodes are made only
// by MediaNode::create.
#pragma once

#include "MediaFormats.h"
#include "MediaHubElement.h"
#include "MediaMessages.h"
#include "MediaPacket.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace MediaLib {

template <typename T>
using TFormatList = std::vector<T>;

class MediaNode : public MediaHubElement {
public:
    explicit MediaNode(int kind);
    ~MediaNode() override;

    // Constructs T, gives it a hub of its own (onConnected runs, the self reference still empty),
    // then fills in the self reference.
    template <typename T, typename... Args>
    static std::shared_ptr<T> create(Args&&... args)
    {
        std::shared_ptr<T> node = std::make_shared<T>(std::forward<Args>(args)...);
        node->initHub(node);
        static_cast<MediaNode&>(*node).mSelf = node;
        return node;
    }

    // Nothing when node is already the output node; otherwise links it and merges the hubs.
    void setOutputNode(std::shared_ptr<MediaNode> node);
    void clearOutputNode();
    std::shared_ptr<MediaNode> getOutputNode() const;

    // Passes the packet to the output node on the calling thread; dropped when unlinked.
    virtual void newPacket(std::shared_ptr<MediaPacket> packet);
    void destroy() override;

    // The node's own list when it is not empty, else the output node's answer (empty at the end
    // of the chain). Copies: the chain may be relinked meanwhile.
    TFormatList<ImageFormat> getImageFormatsIn() const;
    TFormatList<ImageFormat> getImageFormatsOut() const;
    TFormatList<AudioFormat> getAudioFormatsIn() const;
    TFormatList<AudioFormat> getAudioFormatsOut() const;

    // A synchronous post into target's hub (which may be another group than this node's).
    static void postMessageTo(const std::shared_ptr<MediaNode>& target, const Messaging::MessagePtr& message);
    static void postMessageTo(const std::shared_ptr<MediaNode>& target, Messaging::MessageType type);

    int nodeKind() const { return mKind; }
    // The node itself; empty before create has finished.
    std::shared_ptr<MediaNode> lockSelf() const { return mSelf.lock(); }

private:
    template <typename T>
    TFormatList<T> ask(const TFormatList<T>& own, TFormatList<T> (MediaNode::*query)() const) const;

    const int mKind;
    mutable std::mutex mOutputLock; // leaf: guards mOutput only
    std::shared_ptr<MediaNode> mOutput;
    std::weak_ptr<MediaNode> mSelf;

protected:
    // Filled by subclass constructors.
    TFormatList<ImageFormat> mImageFormatsIn;
    TFormatList<ImageFormat> mImageFormatsOut;
    TFormatList<AudioFormat> mAudioFormatsIn;
    TFormatList<AudioFormat> mAudioFormatsOut;
};

using MediaNodePtr = std::shared_ptr<MediaNode>;

} // namespace MediaLib
