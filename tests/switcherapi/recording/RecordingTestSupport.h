// A recording-model root fed switcher messages through the client parser, its sends caught on
// the way out, and one subscriber that records the recorder's, a disk's and the streamer's events.
#pragma once

#include "AtomBytes.h"
#include "CVynSwitcherRecordAV.h"
#include "CVynSwitcherStreamRTMP.h"
#include "RecordStreamAnswers.h"
#include "RootTestSupport.h"
#include "VynCommon.h"
#include "VynProducts.h"
#include "VynRecordingFactory.h"
#include "VynSwitcherRecordingAPI.h"

#include <string>
#include <vector>

namespace rectest {

using sim::Bytes;
using sim::ByteWriter;
using sim::MakeAtom;

using switchertest::WaitFor;

// A code as its text; no code (an error field left empty) as "0".
inline std::string Code(uint32_t c) { return c == 0 ? "0" : switchertest::Code(c); }

// Events as text: "rmfc", "ws:0:7", "rdaa:7", "status:rasr/renn", disk "rdvc@7".
class Events : public switchertest::TestCallback<IVynSwitcherRecordAVCallback, IVynSwitcherStreamRTMPCallback,
                                                 IVynSwitcherRecordDiskCallback>,
               public switchertest::EventTexts {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override { return Add(Code(event)); }
    HRESULT STDMETHODCALLTYPE NotifyWorkingSetChange(uint32_t slot, uint32_t disk) override
    {
        return Add("ws:" + std::to_string(slot) + ":" + std::to_string(disk));
    }
    HRESULT STDMETHODCALLTYPE NotifyDiskAvailability(uint32_t event, uint32_t disk) override
    {
        return Add(Code(event) + ":" + std::to_string(disk));
    }
    HRESULT STDMETHODCALLTYPE NotifyStatus(uint32_t state, uint32_t error) override
    {
        return Add("status:" + Code(state) + "/" + Code(error));
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t disk) override
    {
        return Add(Code(event) + "@" + std::to_string(disk));
    }
};

// A small recording model: 16-19 record all ISO inputs, 14-15 do not.
inline sim::Topology RecordingTopology(uint8_t model = VynProducts::kVersionedModel)
{
    sim::Topology t = sim::Topology::T0(4);
    t.model = model;
    return t;
}

// Switcher reports in wire order.
inline Bytes RecorderStatus(uint16_t flags, uint32_t total = 10800)
{
    Bytes a = MakeAtom("RTMS", 16);
    ByteWriter(a).u16(8, flags).u32(12, total);
    return a;
}
inline Bytes SetupReport(const std::string& name, uint32_t slot0, uint32_t slot1, uint8_t cameras)
{
    Bytes a = MakeAtom("RMSu", 148);
    ByteWriter(a).text(8, 128, name).u32(136, slot0).u32(140, slot1).u8(144, cameras);
    return a;
}
inline Bytes Disk(uint32_t id, uint16_t status, const std::string& name = "Disk", uint32_t seconds = 100)
{
    Bytes a = MakeAtom("RTMD", 84);
    ByteWriter(a).u32(8, id).u32(12, seconds).u16(16, status).text(18, 64, name);
    return a;
}
inline Bytes StreamStatus(uint16_t flags)
{
    Bytes a = MakeAtom("StRS", 12);
    ByteWriter(a).u16(8, flags);
    return a;
}
inline Bytes StreamSetup(const std::string& service, const std::string& url, const std::string& key, uint32_t low,
                         uint32_t high)
{
    Bytes a = MakeAtom("SRSU", 1104);
    ByteWriter(a).text(8, 64, service).text(72, 512, url).text(584, 512, key).u32(1096, low).u32(1100, high);
    return a;
}

class RecordingRoot : public switchertest::RootFixture<VynInstallRecordingFeatures> {
protected:
    void TearDown() override
    {
        if (recorder && recorderSubscribed)
            recorder->RemoveCallback(&events);
        if (streamer && streamerSubscribed)
            streamer->RemoveCallback(&events);
        RootFixture::TearDown();
    }
    void Connect(const sim::Topology& t = RecordingTopology())
    {
        FeedAll(sim::BuildInitialState(t));
        // The recorder's and streamer's own reports (again, when the dump already holds them).
        FeedAll(sim::BuildRecordStreamState(t));
        void* p = nullptr;
        ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherRecordAV, &p), S_OK);
        recorder = static_cast<IVynSwitcherRecordAV*>(p);
        recorder->Release(); // the root's own reference keeps it
        ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherStreamRTMP, &p), S_OK);
        streamer = static_cast<IVynSwitcherStreamRTMP*>(p);
        streamer->Release();
        TakeSent();
    }
    void Subscribe()
    {
        ASSERT_EQ(recorder->AddCallback(&events), S_OK);
        recorderSubscribed = true;
        ASSERT_EQ(streamer->AddCallback(&events), S_OK);
        streamerSubscribed = true;
    }
    // The disk with this id through the current iterator (no reference kept), or null.
    IVynSwitcherRecordDisk* DiskById(uint32_t id)
    {
        IVynSwitcherRecordDiskIterator* it = nullptr;
        EXPECT_EQ(recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        IVynSwitcherRecordDisk* d = nullptr;
        if (it) {
            if (it->GetById(id, &d) != S_OK)
                d = nullptr;
            it->Release();
        }
        if (d)
            d->Release(); // the recorder's reference keeps it while listed
        return d;
    }
    std::vector<uint32_t> DiskIds()
    {
        std::vector<uint32_t> ids;
        IVynSwitcherRecordDiskIterator* it = nullptr;
        EXPECT_EQ(recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        IVynSwitcherRecordDisk* d = nullptr;
        while (it && it->Next(&d) == S_OK) {
            uint32_t id = 0;
            d->GetId(&id);
            ids.push_back(id);
            d->Release();
        }
        if (it)
            it->Release();
        return ids;
    }

    IVynSwitcherRecordAV* recorder = nullptr;
    IVynSwitcherStreamRTMP* streamer = nullptr;
    Events events;
    bool recorderSubscribed = false, streamerSubscribed = false;
};

inline std::string ToString(CFStringRef s)
{
    std::string out;
    VynstringToStdString(s, out);
    return out;
}

} // namespace rectest
