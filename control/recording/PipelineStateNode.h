// A processing node of the capture graph that turns the graph's control messages into signals:
// record started (47), record finished (32, with the recorder's error), frame dropped (36) and
// disk full (37). It never
// answers, forwards or consumes a message. processMessage runs on the library's message thread,
// so receivers on the main thread get the signals queued.
#pragma once

#include "MediaNode.h"

#include <QObject>

class PipelineStateNode : public QObject, public MediaLib::MediaNode {
    Q_OBJECT
public:
    PipelineStateNode();

    bool checkStatus(MediaLib::MediaHubElement::Status) override { return true; }
    bool processMessage(std::shared_ptr<MediaLib::Messaging::Message> message) override;

signals:
    void diskFull();
    void recordStarted();
    // `error`: the MediaLib::Errors::Error the take ended with (0 when it ended without one).
    void recordFinished(int error);
    void frameDropped();
};
