// A media buffer over the memory of one driver object (a captured frame, an audio packet): it
// holds one reference to the object until it is released or destroyed, and never copies or owns
// the bytes. create() gives a plain buffer from the hub's pool, as a pool buffer would.
#pragma once

#include "MediaBuffer.h"

#include <memory>

namespace MediaLib {

template <typename T>
class PlxFrameBuffer final : public IBuffer {
public:
    // Takes a reference of its own to object.
    PlxFrameBuffer(T* object, void* bytes, uint32_t byteCount, std::shared_ptr<BufferPool> pool)
        : mObject(object), mPool(std::move(pool))
    {
        if (mObject)
            mObject->AddRef();
        data = static_cast<uint8_t*>(bytes);
        block = bytes;
        size = byteCount;
        capacity = byteCount;
    }
    ~PlxFrameBuffer() override { release(); }
    PlxFrameBuffer(const PlxFrameBuffer&) = delete;
    PlxFrameBuffer& operator=(const PlxFrameBuffer&) = delete;

    std::shared_ptr<IBuffer> create(unsigned int bytes) override
    {
        return mPool ? mPool->alloc(bytes) : MallocBuffer::alloc(bytes);
    }
    void release() override
    {
        if (T* o = mObject) {
            mObject = nullptr;
            o->Release();
        }
    }

private:
    T* mObject;
    std::shared_ptr<BufferPool> mPool;
};

} // namespace MediaLib
