/*
 * Separates the arrival of data blocks from their handling: queueAtomData stores a block, and a
 * thread of its own cuts it into atoms for the delegate. One mutex guards the queue and the stop
 * flag and is free during dispatch. Each setup step needs the one before it, and the flags record
 * how far setup came, so that the destructor undoes just that much.
 */
#include "AtomDispatch.h"

#include "TyvAtomCore.h"
#include "TyvClientAtomParser.h"
#include "TyvClientDelegate.h"
#include "VynCommon.h"

AtomDispatch::AtomDispatch(TyvClientDelegate* delegate, unsigned capacity)
    : delegate_(delegate)
    , queue_(capacity)
{
    haveMutex_ = pthread_mutex_init(&mutex_, nullptr) == 0;
    haveCondition_ = haveMutex_ && pthread_cond_init(&condition_, nullptr) == 0;
    haveThread_ = haveCondition_ && pthread_create(&thread_, nullptr, ThreadEntry, this) == 0;
}

AtomDispatch::~AtomDispatch()
{
    if (haveThread_) {
        pthread_mutex_lock(&mutex_);
        stop_ = true;
        pthread_cond_signal(&condition_);
        pthread_mutex_unlock(&mutex_);
        void* result = nullptr;
        pthread_join_nodeadlock_implementation(thread_, &result);
    }
    if (haveCondition_)
        pthread_cond_destroy(&condition_);
    if (haveMutex_)
        pthread_mutex_destroy(&mutex_);
}

bool AtomDispatch::queueAtomData(const unsigned char* data, unsigned short length)
{
    if (!haveMutex_)
        return false;
    pthread_mutex_lock(&mutex_);
    const bool stored = queue_.push(data, length);
    if (stored && haveCondition_)
        pthread_cond_signal(&condition_);
    pthread_mutex_unlock(&mutex_);
    return stored;
}

bool AtomDispatch::IsStopping()
{
    if (!haveMutex_)
        return stop_;
    pthread_mutex_lock(&mutex_);
    const bool stopping = stop_;
    pthread_mutex_unlock(&mutex_);
    return stopping;
}

void* AtomDispatch::ThreadEntry(void* self)
{
    static_cast<AtomDispatch*>(self)->Run();
    return nullptr;
}

void AtomDispatch::DispatchBlock(TyvClientDelegate* delegate, unsigned char* data, unsigned length)
{
    // Fewer bytes than a header at the end of a block (or a block that short) hold no atom and
    // are dropped, whatever their length.
    unsigned offset = 0;
    while (length - offset >= TyvAtomHeader::kSize) {
        unsigned char* atom = data + offset;
        const unsigned left = length - offset;
        // Big-endian, and counting the header: bytes 01 2C mean 300, so the next atom starts 300
        // bytes on.
        const uint16_t size = static_cast<uint16_t>((atom[0] << 8) | atom[1]);
        // A size of 0 would never advance the offset, and one above left would run past the block.
        // The rest of the block is given up, since the start of the next atom is unknown.
        if (size < TyvAtomHeader::kSize || size > left) {
            // Only `left` bytes of it are there, whatever its size field claims.
            const TyvAtomInHand inHand(atom, left);
            delegate->HandleCorruptAtom(nullptr, size, atom);
            return;
        }
        TyvClientAtomParser(delegate, nullptr, size, atom);
        offset += size;
    }
}

void AtomDispatch::Run()
{
    pthread_mutex_lock(&mutex_);
    // A stop takes effect after the block in hand; blocks still queued are not dispatched.
    while (!stop_) {
        if (queue_.empty()) {
            pthread_cond_wait(&condition_, &mutex_);
            continue;
        }
        unsigned char* data = nullptr;
        unsigned short length = 0;
        const bool have = queue_.peek(data, length);
        pthread_mutex_unlock(&mutex_);
        if (have && delegate_)
            DispatchBlock(delegate_, data, length);
        pthread_mutex_lock(&mutex_);
        // Popped only after dispatch, so the block keeps its place in the queue while new ones are
        // pushed behind it.
        queue_.pop();
    }
    pthread_mutex_unlock(&mutex_);
}
