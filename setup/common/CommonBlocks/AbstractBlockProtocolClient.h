#pragma once

// What block handlers send through: the device connection's block client (BlockProtocolClient). Blocks go out one at
// a time in the order handed over; each is answered by "ACK" or "NAK", or times out. A block still queued can be
// withdrawn (Cancel during a Save): it is reported NotSent and never reaches the device.
#include "Block.h"

#include <cstdint>
#include <functional>
#include <vector>

class AbstractBlockProtocolClient {
public:
    enum SendStatus : int32_t { Ack = 0, Nak = 1, Timeout = 2, NotSent = 3 };
    // Called once, on the client's thread, when the device answered the block (or did not).
    using SendResultFunction = std::function<void(SendStatus)>;

    virtual ~AbstractBlockProtocolClient();
    virtual bool sendBlock(BlockProtocol::Block&& block) = 0;
    virtual bool sendBlocks(std::vector<BlockProtocol::Block>&& blocks) = 0;
    // As sendBlock, and reports the answer to this block. A block the client drops without an
    // answer (connection reset, refused write) is reported as Timeout.
    virtual bool sendBlockReportingResult(BlockProtocol::Block&& block, SendResultFunction&& onResult) = 0;
};
