/*
 * Passes packets and format questions down a chain of nodes, each holding a shared pointer to its
 * output. A packet goes on to the output or is dropped where there is none; a format query is
 * answered by the first node whose own list is not empty. mOutputLock guards just the pointer:
 * callers take a copy and use it unlocked, so the output stays alive during the call.
 */
#include "MediaNode.h"

namespace MediaLib {

MediaNode::MediaNode(int kind) : mKind(kind) {}

MediaNode::~MediaNode() = default;

void MediaNode::setOutputNode(std::shared_ptr<MediaNode> node)
{
    std::shared_ptr<MediaNode> old;
    {
        std::lock_guard<std::mutex> g(mOutputLock);
        // Setting the same node again does not attach it to the hub a second time.
        if (mOutput && mOutput == node)
            return;
        // Moved out so that the old node, if this was its last owner, is destroyed after the lock
        // is gone.
        old = std::move(mOutput);
        mOutput = node;
    }
    old.reset();
    attachToHub(node);
}

void MediaNode::clearOutputNode()
{
    std::shared_ptr<MediaNode> old;
    {
        std::lock_guard<std::mutex> g(mOutputLock);
        old = std::move(mOutput);
    }
    // The last reference to the old output may go here, outside the lock.
}

std::shared_ptr<MediaNode> MediaNode::getOutputNode() const
{
    std::lock_guard<std::mutex> g(mOutputLock);
    return mOutput;
}

void MediaNode::newPacket(std::shared_ptr<MediaPacket> packet)
{
    if (std::shared_ptr<MediaNode> out = getOutputNode())
        out->newPacket(std::move(packet));
}

void MediaNode::destroy() { clearOutputNode(); }

template <typename T>
TFormatList<T> MediaNode::ask(const TFormatList<T>& own, TFormatList<T> (MediaNode::*query)() const) const
{
    if (!own.empty())
        return own;
    if (std::shared_ptr<MediaNode> out = getOutputNode())
        return ((*out).*query)();
    return own;
}

TFormatList<ImageFormat> MediaNode::getImageFormatsIn() const
{
    return ask(mImageFormatsIn, &MediaNode::getImageFormatsIn);
}

TFormatList<ImageFormat> MediaNode::getImageFormatsOut() const
{
    return ask(mImageFormatsOut, &MediaNode::getImageFormatsOut);
}

TFormatList<AudioFormat> MediaNode::getAudioFormatsIn() const
{
    return ask(mAudioFormatsIn, &MediaNode::getAudioFormatsIn);
}

TFormatList<AudioFormat> MediaNode::getAudioFormatsOut() const
{
    return ask(mAudioFormatsOut, &MediaNode::getAudioFormatsOut);
}

void MediaNode::postMessageTo(const std::shared_ptr<MediaNode>& target, const Messaging::MessagePtr& message)
{
    if (target)
        target->postMessage(message);
}

void MediaNode::postMessageTo(const std::shared_ptr<MediaNode>& target, Messaging::MessageType type)
{
    if (target)
        target->postMessage(type);
}

} // namespace MediaLib
