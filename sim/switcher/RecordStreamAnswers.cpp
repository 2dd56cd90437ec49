#include "RecordStreamAnswers.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "SimSwitcher.h"
#include "VynProducts.h"

namespace sim {

namespace {

Bytes RecorderStatus(uint16_t flags, uint32_t total)
{
    Bytes a = MakeAtom("RTMS", 16);
    ByteWriter(a).u16(8, flags).u32(12, total);
    return a;
}

Bytes Disk(const SimRecordDisk& d, uint16_t status)
{
    Bytes a = MakeAtom("RTMD", 84);
    ByteWriter(a).u32(8, d.id).u32(12, d.secondsAvailable).u16(16, status).text(18, 64, d.volume);
    return a;
}

Bytes StreamStatus(uint16_t flags)
{
    Bytes a = MakeAtom("StRS", 12);
    ByteWriter(a).u16(8, flags);
    return a;
}

Bytes Flag(const char (&code)[5], uint8_t on)
{
    Bytes a = MakeAtom(code, 12);
    ByteWriter(a).u8(8, on);
    return a;
}

// "RTMR" or "SRST": the time since `start`, whole seconds (no frames).
Bytes ElapsedTimecode(const char (&code)[5], std::chrono::steady_clock::time_point start)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    Bytes a = MakeAtom(code, 16);
    ByteWriter(a).u8(8, uint8_t(seconds / 3600 % 24)).u8(9, uint8_t(seconds / 60 % 60)).u8(10, uint8_t(seconds % 60));
    return a;
}

// A text field holds more than blanks.
bool HasText(const Bytes& b, size_t offset, size_t width)
{
    return GetText(b, offset, width).find_first_not_of(" \t") != std::string::npos;
}

// A disk that can take a recording: formatted and idle, available or recording.
bool Ready(const SimRecordDisk& d) { return (d.status & 0x000D) && !(d.status & 0x0002); }

void Copy(Bytes& to, size_t toOffset, const Bytes& from, size_t fromOffset, size_t n)
{
    std::copy(from.begin() + fromOffset, from.begin() + fromOffset + n, to.begin() + toOffset);
}

} // namespace

struct SimRecordStreamAnswers::State {
    std::mutex mu;
    uint16_t recorderFlags = 0x0002;
    uint32_t totalTime = 10800;
    Bytes setup = MakeAtom("RMSu", 148); // file name 8, slot 0 at 136, slot 1 at 140, cameras 144
    std::vector<SimRecordDisk> disks;
    bool iso = false;
    uint64_t recordDuration = 0;
    uint16_t streamFlags = 0x0001;
    Bytes streamSetup = MakeAtom("SRSU", 1104); // service 8, url 72, key 584, bitrates 1096, 1100
    Bytes audioBitrates = MakeAtom("STAB", 16);
    Bytes authentication = MakeAtom("SAth", 136);
    uint8_t lowLatency = 0;
    uint64_t streamDuration = 0;
    int activeSlot = 0;
    // When the recorder started recording and the streamer streaming: duration requests are
    // answered with the time since then too.
    std::chrono::steady_clock::time_point recordStart;
    std::chrono::steady_clock::time_point streamStart;
    void setRecorderFlags(uint16_t flags)
    {
        if ((flags & 0x0001) && !(recorderFlags & 0x0001))
            recordStart = std::chrono::steady_clock::now();
        recorderFlags = flags;
    }
    uint32_t slotDisk(int slot) const { return Get32(setup, slot ? 140 : 136); }
    const SimRecordDisk* readyDisk(int slot) const
    {
        for (const SimRecordDisk& d : disks)
            if (d.id == slotDisk(slot) && Ready(d))
                return &d;
        return nullptr;
    }
    // While idle, after the disks or the working set changed: the disk the next recording takes
    // is the active slot's when it is ready, else the other slot's, and is reported available;
    // the other slot's ready disk is reported idle.
    void reportNextDisk(std::vector<Bytes>& out)
    {
        if (!readyDisk(activeSlot) && readyDisk(1 - activeSlot))
            activeSlot = 1 - activeSlot;
        if (const SimRecordDisk* next = readyDisk(activeSlot))
            out.push_back(Disk(*next, 0x0004));
        const SimRecordDisk* other = readyDisk(1 - activeSlot);
        if (other && other->id != slotDisk(activeSlot))
            out.push_back(Disk(*other, 0x0001));
    }
    // After the disks or the working set changed: "RTMS" when what the recorder has to record on
    // changed. Media is present while a working-set slot holds a ready disk (unformatted when the
    // slots hold only unformatted ones); the time left is that of the slots' ready disks.
    void reportMedia(std::vector<Bytes>& out)
    {
        uint32_t left = 0;
        bool ready = false, unformatted = false;
        for (int slot : {0, 1}) {
            if (slot == 1 && slotDisk(1) == slotDisk(0))
                continue;
            for (const SimRecordDisk& d : disks)
                if (d.id == slotDisk(slot)) {
                    if (Ready(d)) {
                        ready = true;
                        left += d.secondsAvailable;
                    } else if (d.status & 0x0002) {
                        unformatted = true;
                    }
                }
        }
        uint16_t flags = uint16_t(recorderFlags & ~0x0012);
        if (ready)
            flags |= 0x0002;
        else if (unformatted)
            flags |= 0x0012;
        if (flags == recorderFlags && left == totalTime)
            return;
        setRecorderFlags(flags);
        totalTime = left;
        out.push_back(RecorderStatus(flags, left));
    }
    void setStreamFlags(uint16_t flags)
    {
        if ((flags & 0x0004) && !(streamFlags & 0x0004))
            streamStart = std::chrono::steady_clock::now();
        streamFlags = flags;
    }
};

std::vector<SimRecordDisk> SimDefaultRecordDisks()
{
    return {{1, "Disk 1", 3600, 0x0001}, {2, "Disk 2", 7200, 0x0001}};
}

namespace {
Bytes InitialSetup()
{
    Bytes a = MakeAtom("RMSu", 148);
    ByteWriter(a).text(8, 128, "Recording").u32(136, 1).u32(140, 2);
    return a;
}
} // namespace

std::vector<Bytes> BuildRecordStreamState(const Topology& t)
{
    std::vector<Bytes> out;
    if (!VynProducts::IsRecordingModel(t.model))
        return out;
    out.push_back(RecorderStatus(0x0002, 10800));
    for (const SimRecordDisk& d : SimDefaultRecordDisks())
        out.push_back(Disk(d, d.status));
    out.push_back(InitialSetup());
    out.push_back(StreamStatus(0x0001));
    // The stream's setup, empty at first: what the answers change, so a client that connects
    // later reads what the switcher holds.
    out.push_back(MakeAtom("SRSU", 1104));
    out.push_back(MakeAtom("STAB", 16));
    out.push_back(MakeAtom("SAth", 136));
    out.push_back(Flag("SLow", 0));
    if (VynProducts::IsISORecordingModel(t.model))
        out.push_back(Flag("ISOi", 0));
    return out;
}

SimRecordStreamAnswers::SimRecordStreamAnswers(SimSwitcher& s, const Topology& t)
    : mSim(s), mState(std::make_shared<State>())
{
    (void)t;
    std::shared_ptr<State> st = mState;
    st->disks = SimDefaultRecordDisks();
    st->setup = InitialSetup();
    auto sized = [](const RecordedAtom& a, size_t n) { return a.bytes.size() == n; };

    // Recorder.
    s.SetHandler(FourCC("RcTM"), [st, sized](SimSwitcher& sw, const RecordedAtom& a) {
        if (!sized(a, 12))
            return;
        std::vector<Bytes> out;
        {
            std::lock_guard<std::mutex> l(st->mu);
            const bool start = Get8(a.bytes, 8) != 0;
            if (start && !(st->recorderFlags & 0x0001) && !st->readyDisk(st->activeSlot)) {
                // The active slot's drive holds no ready disk: the recording starts on the other
                // slot's, or is refused with the no-disk status.
                if (!st->readyDisk(1 - st->activeSlot)) {
                    out.push_back(RecorderStatus(uint16_t(st->recorderFlags & ~0x0003), st->totalTime));
                    sw.SendAtoms(out);
                    return;
                }
                st->activeSlot = 1 - st->activeSlot;
            }
            st->setRecorderFlags(start ? uint16_t(st->recorderFlags | 0x0001) : uint16_t(st->recorderFlags & ~0x0001));
            out.push_back(RecorderStatus(st->recorderFlags, st->totalTime));
            // The disk of the active slot records while the recorder does; stopped, it is the
            // next recording's again.
            if (!start) {
                st->reportNextDisk(out);
            } else if (const SimRecordDisk* d = st->readyDisk(st->activeSlot)) {
                out.push_back(Disk(*d, 0x0008));
            }
        }
        sw.SendAtoms(out);
    });
    s.SetHandler(FourCC("CRMS"), [st, sized](SimSwitcher& sw, const RecordedAtom& a) {
        if (!sized(a, 152))
            return;
        std::vector<Bytes> out;
        {
            std::lock_guard<std::mutex> l(st->mu);
            const uint8_t mask = Get8(a.bytes, 8);
            if (mask & 0x01)
                Copy(st->setup, 8, a.bytes, 9, 128);
            if (mask & 0x02)
                Copy(st->setup, 136, a.bytes, 140, 4);
            if (mask & 0x04)
                Copy(st->setup, 140, a.bytes, 144, 4);
            if (mask & 0x08)
                st->setup[144] = a.bytes[148];
            out.push_back(st->setup);
            if (mask & 0x06) {
                if (!(st->recorderFlags & 0x0001))
                    st->reportNextDisk(out);
                st->reportMedia(out);
            }
        }
        sw.SendAtoms(out);
    });
    s.SetHandler(FourCC("ISOi"), [st, sized](SimSwitcher& sw, const RecordedAtom& a) {
        if (!sized(a, 12))
            return;
        {
            std::lock_guard<std::mutex> l(st->mu);
            st->iso = Get8(a.bytes, 8) != 0;
        }
        sw.SendAtom(Flag("ISOi", Get8(a.bytes, 8) ? 1 : 0));
    });
    s.SetHandler(FourCC("RMSp"), [st](SimSwitcher& sw, const RecordedAtom&) {
        std::vector<Bytes> out;
        {
            std::lock_guard<std::mutex> l(st->mu);
            const int other = 1 - st->activeSlot;
            const SimRecordDisk* from = st->readyDisk(st->activeSlot);
            const SimRecordDisk* to = st->readyDisk(other);
            const bool recording = (st->recorderFlags & 0x0081) == 0x0001;
            if (recording && to && to->id != st->slotDisk(st->activeSlot)) {
                // The disk left behind is idle; the other slot's records.
                if (from)
                    out.push_back(Disk(*from, 0x0001));
                st->activeSlot = other;
                out.push_back(Disk(*to, 0x0008));
                out.push_back(st->setup);
            } else {
                // Not recording, or no ready disk in the other slot (none, unformatted, the same
                // disk): the recording stays where it is, as the recorder's status says.
                out.push_back(RecorderStatus(st->recorderFlags, st->totalTime));
                if (recording && from)
                    out.push_back(Disk(*from, 0x0008));
            }
        }
        sw.SendAtoms(out);
    });
    s.SetHandler(FourCC("RMDR"), [st](SimSwitcher& sw, const RecordedAtom&) {
        std::vector<Bytes> out{MakeAtom("RMRD", 16)};
        {
            std::lock_guard<std::mutex> l(st->mu);
            st->recordDuration += 25;
            ByteWriter(out.front()).u64(8, st->recordDuration);
            if (st->recorderFlags & 0x0001)
                out.push_back(ElapsedTimecode("RTMR", st->recordStart));
        }
        sw.SendAtoms(out);
    });

    // Streamer.
    s.SetHandler(FourCC("StrR"), [st, sized](SimSwitcher& sw, const RecordedAtom& a) {
        if (!sized(a, 12))
            return;
        std::vector<Bytes> out;
        {
            std::lock_guard<std::mutex> l(st->mu);
            const bool start = Get8(a.bytes, 8) != 0;
            if (start && (!HasText(st->streamSetup, 72, 512) || !HasText(st->streamSetup, 584, 512))) {
                // No server or no key: the switcher tries to connect, fails and is idle again with
                // its streaming error, which the next start clears.
                out.push_back(StreamStatus(0x0002));
                st->setStreamFlags(0x0011);
            } else {
                st->setStreamFlags(start ? 0x0004 : 0x0001);
            }
            out.push_back(StreamStatus(st->streamFlags));
        }
        sw.SendAtoms(out);
    });
    s.SetHandler(FourCC("CRSS"), [st, sized](SimSwitcher& sw, const RecordedAtom& a) {
        if (!sized(a, 1108))
            return;
        Bytes out;
        {
            std::lock_guard<std::mutex> l(st->mu);
            const uint8_t mask = Get8(a.bytes, 8);
            if (mask & 0x01)
                Copy(st->streamSetup, 8, a.bytes, 9, 64);
            if (mask & 0x02)
                Copy(st->streamSetup, 72, a.bytes, 73, 512);
            if (mask & 0x04)
                Copy(st->streamSetup, 584, a.bytes, 585, 512);
            if (mask & 0x08)
                Copy(st->streamSetup, 1096, a.bytes, 1100, 8);
            out = st->streamSetup;
        }
        sw.SendAtom(out);
    });
    auto echo = [st, sized, &s](const char(&code)[5], size_t size, Bytes State::*field) {
        s.SetHandler(FourCC(code), [st, sized, size, field](SimSwitcher& sw, const RecordedAtom& a) {
            if (!sized(a, size))
                return;
            {
                std::lock_guard<std::mutex> l(st->mu);
                (*st).*field = a.bytes;
            }
            sw.SendAtom(a.bytes);
        });
    };
    echo("STAB", 16, &State::audioBitrates);
    echo("SAth", 136, &State::authentication);
    s.SetHandler(FourCC("SLow"), [st, sized](SimSwitcher& sw, const RecordedAtom& a) {
        if (!sized(a, 12))
            return;
        {
            std::lock_guard<std::mutex> l(st->mu);
            st->lowLatency = Get8(a.bytes, 8) ? 1 : 0;
        }
        sw.SendAtom(Flag("SLow", Get8(a.bytes, 8) ? 1 : 0));
    });
    s.SetHandler(FourCC("SRDR"), [st](SimSwitcher& sw, const RecordedAtom&) {
        std::vector<Bytes> out{MakeAtom("SRSD", 16)};
        {
            std::lock_guard<std::mutex> l(st->mu);
            st->streamDuration += 50;
            ByteWriter(out.front()).u64(8, st->streamDuration);
            if (st->streamFlags & 0x0004)
                out.push_back(ElapsedTimecode("SRST", st->streamStart));
        }
        sw.SendAtoms(out);
    });
}

SimRecordStreamAnswers::~SimRecordStreamAnswers()
{
    for (const char* code :
         {"RcTM", "CRMS", "ISOi", "RMSp", "RMDR", "StrR", "CRSS", "STAB", "SAth", "SLow", "SRDR"})
        mSim.RemoveHandler(CodeFromText(code));
}

void SimRecordStreamAnswers::AddDisk(const SimRecordDisk& d)
{
    std::vector<Bytes> out;
    {
        State& st = *mState;
        std::lock_guard<std::mutex> l(st.mu);
        auto it = std::find_if(st.disks.begin(), st.disks.end(), [&](const SimRecordDisk& e) { return e.id == d.id; });
        if (it != st.disks.end())
            *it = d;
        else
            st.disks.push_back(d);
        if (st.recorderFlags & 0x0001) {
            // While another disk records, a ready disk arriving is idle: only the recorded disk is
            // the active one.
            const bool idle = d.id != st.slotDisk(st.activeSlot) && (d.status & 0x0004);
            out.push_back(Disk(d, idle ? uint16_t(0x0001) : d.status));
        } else {
            // Outside the working set a ready disk takes no recording until it is chosen; in it,
            // the disk the next recording takes may change.
            const bool inWorkingSet = d.id == st.slotDisk(0) || d.id == st.slotDisk(1);
            if (!(inWorkingSet && Ready(d)))
                out.push_back(Disk(d, Ready(d) ? uint16_t(0x0001) : d.status));
            if (inWorkingSet)
                st.reportNextDisk(out);
        }
        st.reportMedia(out);
    }
    mSim.SendAtoms(out);
}

SimRecordStreamAnswers::Removal SimRecordStreamAnswers::RemoveDisk(uint32_t id)
{
    SimRecordDisk gone;
    gone.id = id;
    Removal removal;
    std::vector<Bytes> out;
    {
        State& st = *mState;
        std::lock_guard<std::mutex> l(st.mu);
        auto it = std::find_if(st.disks.begin(), st.disks.end(), [&](const SimRecordDisk& e) { return e.id == id; });
        if (it != st.disks.end()) {
            gone = *it;
            st.disks.erase(it);
            removal.wasRecorded = (st.recorderFlags & 0x0001) && id == Get32(st.setup, st.activeSlot ? 140 : 136);
        }
        out.push_back(Disk(gone, 0x0020));
        if (!(st.recorderFlags & 0x0001)) {
            st.reportNextDisk(out);
            st.reportMedia(out);
        } else if (removal.wasRecorded) {
            // The recording goes on on the other slot's disk when it is formatted and free.
            const int other = 1 - st.activeSlot;
            const uint32_t next = Get32(st.setup, other ? 140 : 136);
            for (const SimRecordDisk& d : st.disks)
                if (d.id == next && Ready(d)) {
                    st.activeSlot = other;
                    removal.movedTo = d.id;
                    out.push_back(Disk(d, 0x0008));
                }
            if (!removal.movedTo)
                st.setRecorderFlags(uint16_t(st.recorderFlags & ~0x0081));
            // The stop is reported even when the media and time stay as they were.
            const size_t before = out.size();
            st.reportMedia(out);
            if (out.size() == before && !removal.movedTo)
                out.push_back(RecorderStatus(st.recorderFlags, st.totalTime));
        } else {
            st.reportMedia(out);
        }
    }
    mSim.SendAtoms(out);
    return removal;
}

void SimRecordStreamAnswers::ReportStatistics(uint32_t encodingBitrate, uint16_t cacheHundredths)
{
    Bytes a = MakeAtom("SRSS", 16);
    ByteWriter(a).u32(8, encodingBitrate).u16(12, cacheHundredths);
    mSim.SendAtom(a);
}

void SimRecordStreamAnswers::SetRecorderStatus(uint16_t flags, uint32_t totalSeconds)
{
    std::vector<Bytes> out;
    {
        std::lock_guard<std::mutex> l(mState->mu);
        mState->setRecorderFlags(flags);
        mState->totalTime = totalSeconds;
        out.push_back(RecorderStatus(flags, totalSeconds));
        // As for "RcTM": the disk of the active slot records while the recorder does.
        const uint32_t id = Get32(mState->setup, mState->activeSlot ? 140 : 136);
        for (const SimRecordDisk& d : mState->disks)
            if (d.id == id)
                out.push_back(Disk(d, (flags & 0x0001) ? 0x0008 : d.status));
    }
    mSim.SendAtoms(out);
}

void SimRecordStreamAnswers::SetStreamStatus(uint16_t flags)
{
    {
        std::lock_guard<std::mutex> l(mState->mu);
        mState->setStreamFlags(flags);
    }
    mSim.SendAtom(StreamStatus(flags));
}

uint16_t SimRecordStreamAnswers::recorderFlags() const
{
    std::lock_guard<std::mutex> l(mState->mu);
    return mState->recorderFlags;
}

uint16_t SimRecordStreamAnswers::streamFlags() const
{
    std::lock_guard<std::mutex> l(mState->mu);
    return mState->streamFlags;
}

std::shared_ptr<void> MakeSimRecordStreamAnswers(SimSwitcher& s, const Topology& t)
{
    return std::make_shared<SimRecordStreamAnswers>(s, t);
}

} // namespace sim
