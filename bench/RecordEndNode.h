// A node that notes the end of a take (RecordFinished) for a benchmark to wait on.
#pragma once

#include "MediaNode.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class RecordEndNode : public MediaLib::MediaNode {
public:
    RecordEndNode() : MediaNode(3) {}
    bool checkStatus(Status) override { return true; }
    bool processMessage(MediaLib::Messaging::MessagePtr m) override
    {
        if (m && m->type == MediaLib::Messaging::MessageType::RecordFinished) {
            std::lock_guard<std::mutex> g(lock);
            finished = true;
            signal.notify_all();
        }
        return false;
    }
    // True once the take has finished, false after two minutes without.
    bool waitFinished()
    {
        std::unique_lock<std::mutex> l(lock);
        return signal.wait_for(l, std::chrono::minutes(2), [&] { return finished; });
    }

private:
    std::mutex lock;
    std::condition_variable signal;
    bool finished = false;
};
