#pragma once

// A block client for handler tests: records every block handed over and lets the test answer
// them in order, as a device would.
#include "AbstractBlockProtocolClient.h"

#include <deque>
#include <vector>

class RecordingBlockClient : public AbstractBlockProtocolClient {
public:
    bool sendBlock(BlockProtocol::Block&& block) override
    {
        return sendBlockReportingResult(std::move(block), SendResultFunction());
    }
    bool sendBlocks(std::vector<BlockProtocol::Block>&& blocks) override
    {
        for (auto& b : blocks)
            sendBlock(std::move(b));
        return true;
    }
    bool sendBlockReportingResult(BlockProtocol::Block&& block, SendResultFunction&& onResult) override
    {
        sent.push_back(block);
        m_waiting.push_back(std::move(onResult));
        return true;
    }

    // Answers the oldest unanswered block.
    void answer(SendStatus status)
    {
        if (m_waiting.empty())
            return;
        SendResultFunction fn = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (fn)
            fn(status);
    }
    size_t unanswered() const { return m_waiting.size(); }

    std::vector<BlockProtocol::Block> sent;

private:
    std::deque<SendResultFunction> m_waiting;
};
