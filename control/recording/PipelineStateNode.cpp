/*
 * Translates four kinds of graph message into Qt signals and lets the rest pass without effect.
 */
#include "PipelineStateNode.h"

#include "MediaMessages.h"

using MediaLib::Messaging::MessageType;

PipelineStateNode::PipelineStateNode() : QObject(nullptr), MediaLib::MediaNode(3) {}

bool PipelineStateNode::processMessage(std::shared_ptr<MediaLib::Messaging::Message> message)
{
    if (!message)
        return false;
    switch (message->type) {
    case MessageType::RecordFinished: {
        // The cast checks the real class: a message marked RecordFinished that is not a
        // RecordFinishedMessage gives null and is reported as error 0.
        const auto* finished = dynamic_cast<const MediaLib::Messaging::RecordFinishedMessage*>(message.get());
        emit recordFinished(finished ? int(finished->param2) : 0);
        break;
    }
    case MessageType::FrameDropped:
        emit frameDropped();
        break;
    case MessageType::DiskFull:
        emit diskFull();
        break;
    case MessageType::RecordStarted:
        emit recordStarted();
        break;
    default:
        break;
    }
    return false;
}
