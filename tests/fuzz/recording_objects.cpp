// Fuzzes the recorder, its disks and the streamer: arbitrary received recording and streaming
// messages go through the client parser into a recording-model root. The input's first byte
// picks the message code, the rest is its body; every getter runs after each message, and the
// disk list is walked through both iterators.
#include "ObjectsFuzz.h"
#include "VynProducts.h"
#include "VynRecordingFactory.h"
#include "VynSwitcherRecordingAPI.h"

#include <cstring>
#include <vector>

namespace {

// Feeds received recording and streaming messages to one long-lived switcher root and reads its
// state back. This table holds the message codes an input can choose from; FeedAndRead gets it
// together with Root, which builds the model on first use, and ReadEverything, which calls the
// getters. The values read are not checked, only touched. Interfaces, iterators and disks obtained
// on the way are released again, so references don't pile up across inputs.
const char* const kCodes[] = {"RTMS", "RMSu", "RTMD", "RTMR", "RMRD", "ISOi", "StRS",
                              "SRSU", "STAB", "SRST", "SRSD", "SRSS", "SAth", "SLow"};

// The root is built on the first call and kept for the whole process. State left by one input is
// still there for the next, so a finding may need the earlier inputs to reproduce.
CVynSwitcher* Root()
{
    static CVynSwitcher* root = [] {
        sim::Topology t = sim::Topology::T0(4);
        t.model = VynProducts::kVersionedModel;
        return fuzzobjects::MakeRoot(VynInstallRecordingFeatures, t);
    }();
    return root;
}

void Release(CFStringRef s)
{
    // CFRelease must not be given null, and a getter can leave its string null.
    if (s)
        CFRelease(s);
}

void ReadEverything(CVynSwitcher* root)
{
    uint32_t a, b;
    uint64_t q;
    uint8_t h, m, s, f;
    bool flag;
    double d;
    CFStringRef t1 = nullptr, t2 = nullptr;
    IVynSwitcherRecordAV* rec = nullptr;
    if (root->QueryInterface(IID_IVynSwitcherRecordAV, reinterpret_cast<LPVOID*>(&rec)) == 0) {
        rec->GetStatus(&a, &b);
        rec->IsRecording(&flag);
        if (rec->GetFilename(&t1) == 0)
            Release(t1);
        rec->GetWorkingSetDisk(0, &a);
        rec->GetWorkingSetDisk(1, &a);
        rec->GetActiveDiskIndex(&a);
        rec->GetTimecode(&h, &m, &s, &f, &flag);
        rec->GetDuration(&q);
        rec->GetRecordAllISOInputs(&flag);
        // The only setter in this function. It runs after the working set has been read and before
        // the disks are walked.
        rec->SetWorkingSetDisk(0, 1);
        IVynSwitcherRecordDiskIterator* it = nullptr;
        if (rec->CreateIterator(IID_IVynSwitcherRecordDiskIterator, reinterpret_cast<LPVOID*>(&it)) == 0) {
            IVynSwitcherRecordDisk* disk = nullptr;
            // Each disk handed out carries a reference, released before the next is fetched. The
            // walk ends at the first nonzero result.
            while (it->Next(&disk) == 0) {
                disk->GetStatus(&a);
                disk->GetRecordingTimeAvailable(&a);
                if (disk->GetVolumeName(&t1) == 0)
                    Release(t1);
                disk->Release();
            }
            it->Release();
        }
        IVynSwitcherRecordDiskIterator_v8_3* old = nullptr;
        if (rec->CreateIterator(IID_IVynSwitcherRecordDiskIterator_v8_3, reinterpret_cast<LPVOID*>(&old)) == 0) {
            IVynSwitcherRecordDisk_v8_3* disk = nullptr;
            // Stops after four disks at most, and calls nothing on them but Release.
            for (int i = 0; i < 4 && old->Next(&disk) == 0; ++i)
                reinterpret_cast<IUnknown*>(disk)->Release();
            old->Release();
        }
        rec->Release();
    }
    IVynSwitcherStreamRTMP* st = nullptr;
    // Queried from the root separately, so the streamer is read even when the recorder query
    // failed.
    if (root->QueryInterface(IID_IVynSwitcherStreamRTMP, reinterpret_cast<LPVOID*>(&st)) == 0) {
        st->GetStatus(&a, &b);
        st->IsStreaming(&flag);
        st->GetServiceName(&t1);
        Release(t1);
        st->GetUrl(&t1);
        Release(t1);
        st->GetKey(&t1);
        Release(t1);
        st->GetAuthentication(&t1, &t2);
        Release(t1);
        Release(t2);
        st->GetVideoBitrates(&a, &b);
        st->GetAudioBitrates(&a, &b);
        st->GetEncodingBitrate(&a);
        st->GetCacheUsed(&d);
        st->GetTimecode(&h, &m, &s, &f, &flag);
        st->GetDuration(&q);
        st->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzobjects::FeedAndRead(data, size, kCodes, Root, ReadEverything);
}
