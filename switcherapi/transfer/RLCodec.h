// The byte-stream run-length codec the library exports: blocks of a 1-3 byte header followed by
// literal bytes or by one repeated unit of 1, 2, 4 or 8 bytes.
#pragma once

#include <cstdint>

class RLEncodeDelegate {
public:
    virtual void OutputByte(uint8_t byte) = 0;

protected:
    virtual ~RLEncodeDelegate() {}
};

class RLEncode {
public:
    explicit RLEncode(RLEncodeDelegate* delegate) : mDelegate(delegate) {}
    // Codes the whole input, passing every output byte to the delegate in order.
    void EncodeData(const uint8_t* bytes, uint32_t length);

    static constexpr uint32_t kMaxLiteral = 0xFFFFF;
    static constexpr uint32_t kMaxRepeat = 0x3FFFF;

private:
    void FlushLiteral(const uint8_t* start, uint32_t count);
    void EmitRepeat(uint32_t exponent, uint32_t count, const uint8_t* unit);
    void Byte(uint8_t b) { mDelegate->OutputByte(b); }

    RLEncodeDelegate* mDelegate;
};

class RLDecode {
public:
    RLDecode() = default;
    RLDecode(uint8_t* buffer, uint32_t capacity) { Reset(buffer, capacity); }
    // Restarts with nothing written.
    void Reset(uint8_t* buffer, uint32_t capacity);
    // Feeds the bytes in order; false at the first byte refused (and for every byte after it).
    bool ProcessBytes(const uint8_t* data, uint32_t length);
    bool ProcessByte(uint8_t byte);
    bool CanFitBytes(uint32_t n) const { return mCapacity - mWritten >= n; }
    uint32_t BytesWritten() const { return mWritten; }
    // True between blocks (no block half read).
    bool AtBlockBoundary() const { return mState == State::Header0; }

private:
    enum class State { Header0, Header1, Header2, Literal, Unit, Refused };
    bool StartBlock();

    uint8_t* mBuffer = nullptr;
    uint32_t mCapacity = 0;
    uint32_t mWritten = 0;
    State mState = State::Header0;
    uint8_t mHeader[3] = {};
    uint32_t mLiteralLeft = 0;
    uint32_t mRepeatCount = 0;
    uint32_t mUnitSize = 0;
    uint8_t mUnit[8] = {};
    uint32_t mUnitBytes = 0;
};
