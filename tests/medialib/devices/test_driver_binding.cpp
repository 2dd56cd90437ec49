// The run-time binding of both drivers against the simulated driver libraries. The binding runs
// once per process, so every case runs in a process of its own with the driver locations set
// first. After each case the simulator's live-object counts are zero: every reference taken was
// given back.
#include "ComString.h"
#include "DriverSimSupport.h"
#include "OwnProcess.h"
#include "PlexaAPIDispatch.h"
#include "PlexaVideoMode.h"
#include "VynStreamingAPIDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace MediaLib;
using testsupport::inItsOwnProcess;
using testsupport::lastCall;
using testsupport::openSimDriver;
using testsupport::RecordingCardCallback;

namespace {

// These names serve only the report printed on failure. The check itself counts with a null name,
// so an interface missing from this list does not narrow it.
const char* const kCardInterfaces[] = {"IPlexa", "IPlexaIterator", "IPlexaDiscovery", "IPlexaAPIInformation",
                                       "IPlexaAttributes", "IPlexaStatus", "IPlexaConfiguration", "IPlexaInput",
                                       "IPlexaOutput", "IPlexaDisplayModeIterator", "IPlexaDisplayMode"};

// Call this before the first factory call of the process, since a later change no longer reaches
// the binding. The last argument 1 replaces a value already in the environment, so a setting of
// the machine does not leak into the case.
void locate(const char* cards, const char* streaming)
{
    setenv("IXOR_CAPTURE_DRIVER", cards, 1);
    setenv("IXOR_STREAMING_ENCODER_DRIVER", streaming, 1);
}

// Call this last, after the case has released each reference it took. The count is read after
// reset(), so devices that a case added and did not remove need no clean-up of their own.
void expectNothingLive(const SimDriverControl* sim)
{
    sim->reset();
    EXPECT_EQ(sim->liveObjects(nullptr), 0)
        << testsupport::liveReport(sim, std::vector<const char*>(std::begin(kCardInterfaces), std::end(kCardInterfaces)));
}

// A failing GetDisplayName is recorded as a test failure but does not stop the case; the holder is
// then read as it stands. Cards whose name is meant to fail are therefore asked directly, not
// through this helper.
std::string displayName(IPlexa* card)
{
    Com::String name;
    EXPECT_EQ(card->GetDisplayName(name.out()), S_OK);
    return name.toUtf8();
}

template <typename I>
I* query(IUnknown* object, const CFUUIDBytes& iid)
{
    void* out = nullptr;
    return object->QueryInterface(iid, &out) == S_OK ? static_cast<I*>(out) : nullptr;
}

// Every card the iterator gives, in order; stops at the first non-zero result.
std::vector<IPlexa*> allCards(IPlexaIterator* it)
{
    // Each returned card carries one reference that the caller must Release. The loop ends alike
    // at the end of the list and at an error, so an empty or short result does not tell which of
    // them happened.
    std::vector<IPlexa*> cards;
    IPlexa* card = nullptr;
    while (it->Next(&card) == S_OK && card)
        cards.push_back(card);
    return cards;
}

} // namespace

TEST(DriverBinding, SimulatedCardLibraryGivesIteratorDiscoveryAndInformation)
{
    // An ASSERT_ inside the lambda leaves just the lambda, which skips the rest of the case, its
    // releases and its final count included.
    inItsOwnProcess([] {
        locate(IXOR_SIM_CAPTURE_LIB, IXOR_SIM_ENCODER_LIB);
        // This opens the same library that locate() named, so the control steers the very
        // simulator that the factories will reach. Devices added here are what the iterator lists
        // later.
        const SimDriverControl* sim = openSimDriver(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry);
        ASSERT_TRUE(sim);
        const int first = sim->addDevice("Card A", "Plexa Quad");
        sim->addDevice("Card B", "Plexa Duo");

        // Opening the library for the control does not count as binding. Presence turns true with
        // the first factory call, which is the iterator below, so this check has to stay ahead of
        // it.
        EXPECT_FALSE(IsPlexaAPIPresent()); // nothing has bound yet
        IPlexaIterator* it = CreatePlexaIteratorInstance();
        ASSERT_TRUE(it);
        EXPECT_TRUE(IsPlexaAPIPresent());

        std::vector<IPlexa*> cards = allCards(it);
        ASSERT_EQ(cards.size(), 2u);
        EXPECT_EQ(displayName(cards[0]), "Card A");
        Com::String model;
        EXPECT_EQ(cards[1]->GetModelName(model.out()), S_OK);
        EXPECT_EQ(model.toUtf8(), "Plexa Duo");

        // The API information through the iterator and through its own factory.
        IPlexaAPIInformation* info = query<IPlexaAPIInformation>(it, IID_IPlexaAPIInformation);
        ASSERT_TRUE(info);
        int64_t version = 0;
        EXPECT_EQ(info->GetInt(plexaAPIVersion, &version), S_OK);
        EXPECT_EQ(version, 0x0B050100);
        // The same information object is asked again after each change, so the version is looked
        // up per call and not kept from the object's creation. With 0 as the second argument the
        // query itself fails, and version must then not be used.
        sim->setApiVersion(0x0B050000, 1);
        EXPECT_EQ(info->GetInt(plexaAPIVersion, &version), S_OK);
        EXPECT_EQ(version, 0x0B050000);
        sim->setApiVersion(0, 0);
        EXPECT_LT(info->GetInt(plexaAPIVersion, &version), 0);
        info->Release();
        IPlexaAPIInformation* direct = CreatePlexaAPIInformationInstance();
        ASSERT_TRUE(direct);
        direct->Release();

        // Discovery: every present card right after install, on the simulator's own thread (so never
        // inside the install call); later arrivals and removals the same way.
        IPlexaDiscovery* discovery = CreatePlexaDiscoveryInstance();
        ASSERT_TRUE(discovery);
        RecordingCardCallback callback;
        EXPECT_EQ(discovery->InstallDeviceNotifications(&callback), S_OK);
        // Notifications come from another thread, so the recorded events are complete only after
        // this wait. Without it the third card could be added before the first two had been
        // reported.
        ASSERT_TRUE(sim->waitIdle(5000));
        const int third = sim->addDevice("Card C", "Plexa Mini");
        EXPECT_TRUE(sim->removeDevice(first));
        ASSERT_TRUE(sim->waitIdle(5000));
        const auto events = callback.events();
        ASSERT_EQ(events.size(), 4u);
        std::vector<std::string> seen;
        for (const auto& e : events) {
            // The thread is compared for each event, arrivals and the removal alike, because the
            // callback must be ready to run beside the installing thread.
            EXPECT_NE(e.thread, std::this_thread::get_id());
            seen.push_back(std::string(e.arrived ? "+" : "-") + displayName(e.card));
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"+Card A", "+Card B", "+Card C", "-Card A"}));
        // Comparing pointers is valid because the case still holds its reference to cards[0], so
        // the address cannot have been reused. Code that tracks cards may thus find the removed
        // one by its pointer.
        EXPECT_EQ(events[3].card, cards[0]); // the removal names the same driver object
        EXPECT_EQ(discovery->UninstallDeviceNotifications(), S_OK);
        EXPECT_EQ(callback.refs, 1u); // the simulator let go of the callback
        // A removal after uninstall would have given a fifth event. The wait gives such an event
        // time to arrive before the count is read, otherwise the check could pass too early.
        sim->removeDevice(third);
        ASSERT_TRUE(sim->waitIdle(5000));
        EXPECT_EQ(callback.events().size(), 4u); // nothing after uninstall

        discovery->Release();
        // Card A was removed from the simulator earlier, yet its object lives on through this
        // reference and must be released like the others.
        for (IPlexa* c : cards)
            c->Release();
        it->Release();
        expectNothingLive(sim);
    });
}

TEST(DriverBinding, CardAttributesStatusConfigurationAndModes)
{
    inItsOwnProcess([] {
        locate(IXOR_SIM_CAPTURE_LIB, IXOR_SIM_ENCODER_LIB);
        const SimDriverControl* sim = openSimDriver(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry);
        ASSERT_TRUE(sim);
        const int id = sim->addDevice("Card A", "Plexa Quad");
        sim->setIntAttribute(id, plexaAttributePersistentID, 0x1122334455);
        sim->setFlagAttribute(id, plexaAttributeInputFormatDetection, 1);
        sim->setStatusInt(id, plexaStatusBusy, 2);
        sim->setConfigFlag(id, plexaConfig3DDualStream, 0);
        const uint32_t hp30 = 0x48703330, hi59 = 0x48693539, hp60 = 0x48703630, bad = 0x62616430;
        sim->addMode(id, 0, hp30, "1080p30", 1920, 1080, 1000, 30000, plexaProgressiveFrame, 0);
        // The rate is scale divided by duration: 30000/1001 is 29.97 frames a second, and two
        // fields per frame make the 59.94 of the name. The progressive modes use 30000/1000 = 30
        // and 60000/1000 = 60.
        sim->addMode(id, 0, hi59, "1080i59.94", 1920, 1080, 1001, 30000, plexaUpperFieldFirst, plexaDisplayModeSupports3D);
        sim->addMode(id, 0, hp60, "720p60", 1280, 720, 1000, 60000, plexaProgressiveFrame, 0);
        sim->addMode(id, 0, bad, nullptr, 0, 0, 0, 0, 0, 0);     // a broken mode: no name, size or rate
        sim->addMode(id, 0, hp30, "1080p30 again", 1920, 1080, 1000, 30000, plexaProgressiveFrame, 0); // duplicate code
        // Just this pair of mode and pixel format is marked as supported; the question about BGRA
        // for the same mode further down gets a no.
        sim->setSupport(id, 0, hp30, plexaPixelFormat10BitYUV, 1);

        IPlexaIterator* it = CreatePlexaIteratorInstance();
        ASSERT_TRUE(it);
        std::vector<IPlexa*> cards = allCards(it);
        ASSERT_EQ(cards.size(), 1u);
        IPlexa* card = cards[0];

        IPlexaAttributes* attributes = query<IPlexaAttributes>(card, IID_IPlexaAttributes);
        ASSERT_TRUE(attributes);
        int64_t value = 0;
        bool flag = false;
        EXPECT_EQ(attributes->GetInt(plexaAttributePersistentID, &value), S_OK);
        // The attribute is 64 bits wide but the check keeps the low 32: 0x1122334455 becomes
        // 0x22334455, the top byte 0x11 being dropped.
        EXPECT_EQ(uint32_t(value), 0x22334455u);
        // An attribute that was not set gives a negative result and not a zero value, so the
        // result has to be tested before value is read. At this point value may still hold the
        // persistent identifier.
        EXPECT_LT(attributes->GetInt(plexaAttributeTopologicalID, &value), 0); // not given
        EXPECT_EQ(attributes->GetFlag(plexaAttributeInputFormatDetection, &flag), S_OK);
        EXPECT_TRUE(flag);
        EXPECT_LT(attributes->GetFlag(plexaAttributeExcluded, &flag), 0);
        attributes->Release();

        IPlexaStatus* status = query<IPlexaStatus>(card, IID_IPlexaStatus);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->GetInt(plexaStatusBusy, &value), S_OK);
        EXPECT_EQ(value, 2);
        status->Release();

        IPlexaConfiguration* config = query<IPlexaConfiguration>(card, IID_IPlexaConfiguration);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->GetFlag(plexaConfig3DDualStream, &flag), S_OK);
        EXPECT_FALSE(flag);
        // The flag was set to 0 from the control side, so reading true afterwards shows that the
        // write through the interface took effect.
        EXPECT_EQ(config->SetFlag(plexaConfig3DDualStream, true), S_OK);
        EXPECT_EQ(config->GetFlag(plexaConfig3DDualStream, &flag), S_OK);
        EXPECT_TRUE(flag);
        config->Release();

        IPlexaInput* input = query<IPlexaInput>(card, IID_IPlexaInput);
        ASSERT_TRUE(input);
        bool supported = false;
        PlexaDisplayMode actual = 0;
        // The call's result says whether the question was answered; the answer itself is in
        // supported. An unsupported format still returns S_OK, as the next call shows, and that
        // call also passes null for the actual mode, which is allowed.
        EXPECT_EQ(input->DoesSupportVideoMode(0, hp30, plexaPixelFormat10BitYUV, plexaVideoConversionNone, 0, &actual,
                                              &supported), S_OK);
        EXPECT_TRUE(supported);
        EXPECT_EQ(input->DoesSupportVideoMode(0, hp30, plexaPixelFormat8BitBGRA, plexaVideoConversionNone, 0, nullptr,
                                              &supported), S_OK);
        EXPECT_FALSE(supported);

        // Every mode is read, the broken one and the duplicate included, and the list sorts.
        IPlexaDisplayModeIterator* modes = nullptr;
        ASSERT_EQ(input->GetDisplayModeIterator(&modes), S_OK);
        PlexaVideoMode::List list;
        IPlexaDisplayMode* m = nullptr;
        // Each mode is released as soon as its entry is built, and the names are read from the
        // list afterwards, so an entry must hold its own text.
        while (modes->Next(&m) == S_OK && m) {
            list.push_back(PlexaVideoMode::fromDisplayMode(m));
            m->Release();
        }
        modes->Release();
        // A stable sort keeps equal modes in the order they were read, which is why "1080p30"
        // stays before "1080p30 again". The mode without a size comes first, then 1280x720, then
        // 1920x1080 with the interlaced mode after the progressive ones.
        std::stable_sort(list.begin(), list.end(), DisplayModesDisplayOrderSort());
        std::vector<std::string> names;
        for (const auto& mode : list)
            names.push_back(mode.name);
        EXPECT_EQ(names, (std::vector<std::string>{"", "720p60", "1080p30", "1080p30 again", "1080i59.94"}));
        unsigned index = 0;
        ClipFormat want;
        want.image.width = 1920;
        want.image.height = 1080;
        want.image.fieldOrder = 1;
        want.frameDuration = 1000;
        want.frameDurationScale = 30000;
        // Two entries fit the wanted size and rate, those at positions 2 and 3. The check reads
        // displayMode, which both share, so it holds whichever of them is found.
        EXPECT_TRUE(list.find(want, 1, index, 0));
        EXPECT_EQ(list[index].displayMode, hp30);
        input->Release();

        // A card without an output or attributes says so.
        sim->setInterfaces(id, simCardInput);
        EXPECT_FALSE(query<IPlexaOutput>(card, IID_IPlexaOutput));
        EXPECT_FALSE(query<IPlexaAttributes>(card, IID_IPlexaAttributes));
        EXPECT_FALSE(query<IPlexaDeckControl>(card, IID_IPlexaDeckControl));

        card->Release();
        it->Release();
        expectNothingLive(sim);
    });
}

// A call through an interface goes by the method's position in the declaration, not by its name.
// If the declared order differed from the driver's, a call would land in another method, and the
// name recorded by the simulator would not match the row.
TEST(DriverBinding, EveryInputAndOutputSlotReachesItsMethod)
{
    inItsOwnProcess([] {
        locate(IXOR_SIM_CAPTURE_LIB, IXOR_SIM_ENCODER_LIB);
        const SimDriverControl* sim = openSimDriver(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry);
        ASSERT_TRUE(sim);
        sim->addDevice("Card A", "Plexa Quad");
        IPlexaIterator* it = CreatePlexaIteratorInstance();
        ASSERT_TRUE(it);
        std::vector<IPlexa*> cards = allCards(it);
        ASSERT_EQ(cards.size(), 1u);
        IPlexaInput* in = query<IPlexaInput>(cards[0], IID_IPlexaInput);
        IPlexaOutput* out = query<IPlexaOutput>(cards[0], IID_IPlexaOutput);
        ASSERT_TRUE(in && out);
        bool b = false;
        uint32_t u = 0;
        int64_t t = 0;
        double d = 0;
        // Filled by the input row and filled again by the last output row; whatever it holds at
        // the end is released after the loop.
        IPlexaDisplayModeIterator* modes = nullptr;
        IPlexaMutableVideoFrame* frame = nullptr;

        struct Row {
            const char* expected;
            std::function<void()> call;
        };
        // Rows run from top to bottom and share the variables above, so their order matters: the
        // last row releases the iterator that the second row obtained. The results of the calls
        // are ignored, because only the method reached is of interest, and so mostly zero or null
        // arguments will do.
        const Row rows[] = {
            {"IPlexaInput::DoesSupportVideoMode", [&] { in->DoesSupportVideoMode(0, 0, 0, 0, 0, nullptr, &b); }},
            {"IPlexaInput::GetDisplayModeIterator", [&] { in->GetDisplayModeIterator(&modes); }},
            {"IPlexaInput::SetScreenPreviewCallback", [&] { in->SetScreenPreviewCallback(nullptr); }},
            {"IPlexaInput::EnableVideoInput", [&] { in->EnableVideoInput(0, 0, 0); }},
            {"IPlexaInput::DisableVideoInput", [&] { in->DisableVideoInput(); }},
            {"IPlexaInput::EnableAudioInput", [&] { in->EnableAudioInput(48000, 16, 2); }},
            {"IPlexaInput::DisableAudioInput", [&] { in->DisableAudioInput(); }},
            {"IPlexaInput::SetVideoInputFrameMemoryAllocator", [&] { in->SetVideoInputFrameMemoryAllocator(nullptr); }},
            {"IPlexaInput::StartStreams", [&] { in->StartStreams(); }},
            {"IPlexaInput::StopStreams", [&] { in->StopStreams(); }},
            {"IPlexaInput::FlushStreams", [&] { in->FlushStreams(); }},
            {"IPlexaInput::SetCallback", [&] { in->SetCallback(nullptr); }},
            {"IPlexaOutput::DoesSupportVideoMode", [&] { out->DoesSupportVideoMode(0, 0, 0, 0, 0, nullptr, &b); }},
            {"IPlexaOutput::SetScreenPreviewCallback", [&] { out->SetScreenPreviewCallback(nullptr); }},
            {"IPlexaOutput::EnableVideoOutput", [&] { out->EnableVideoOutput(0, 0); }},
            {"IPlexaOutput::DisableVideoOutput", [&] { out->DisableVideoOutput(); }},
            {"IPlexaOutput::EnableAudioOutput", [&] { out->EnableAudioOutput(48000, 16, 2, 0); }},
            {"IPlexaOutput::DisableAudioOutput", [&] { out->DisableAudioOutput(); }},
            {"IPlexaOutput::SetVideoOutputFrameMemoryAllocator", [&] { out->SetVideoOutputFrameMemoryAllocator(nullptr); }},
            {"IPlexaOutput::CreateVideoFrame", [&] { out->CreateVideoFrame(8, 8, 32, 32, 0, &frame); }},
            {"IPlexaOutput::DisplayVideoFrameSync", [&] { out->DisplayVideoFrameSync(nullptr); }},
            {"IPlexaOutput::ScheduleVideoFrame", [&] { out->ScheduleVideoFrame(nullptr, 0, 1, 25); }},
            {"IPlexaOutput::ScheduleAudioSamples", [&] { out->ScheduleAudioSamples(nullptr, 0, 0, 48000, &u); }},
            {"IPlexaOutput::BeginAudioPreroll", [&] { out->BeginAudioPreroll(); }},
            {"IPlexaOutput::EndAudioPreroll", [&] { out->EndAudioPreroll(); }},
            {"IPlexaOutput::GetBufferedVideoFrameCount", [&] { out->GetBufferedVideoFrameCount(&u); }},
            {"IPlexaOutput::GetBufferedAudioSampleFrameCount", [&] { out->GetBufferedAudioSampleFrameCount(&u); }},
            {"IPlexaOutput::StartScheduledPlayback", [&] { out->StartScheduledPlayback(0, 25, 1.0); }},
            {"IPlexaOutput::StopScheduledPlayback", [&] { out->StopScheduledPlayback(0, &t, 25); }},
            {"IPlexaOutput::GetScheduledStreamTime", [&] { out->GetScheduledStreamTime(25, &t, &d); }},
            {"IPlexaOutput::IsScheduledPlaybackRunning", [&] { out->IsScheduledPlaybackRunning(&b); }},
            {"IPlexaOutput::SetScheduledFrameCompletionCallback", [&] { out->SetScheduledFrameCompletionCallback(nullptr); }},
            {"IPlexaOutput::SetAudioCallback", [&] { out->SetAudioCallback(nullptr); }},
            {"IPlexaOutput::GetDisplayModeIterator", [&] {
                 // The input's iterator is released before its pointer is overwritten. Otherwise
                 // that object would stay alive and the final count would not be zero.
                 modes->Release();
                 out->GetDisplayModeIterator(&modes);
             }},
        };
        for (const Row& r : rows) {
            r.call();
            // The simulator's last call is read straight after each row, before another call to
            // the driver can replace it.
            EXPECT_EQ(lastCall(sim), r.expected);
        }
        if (frame) // the simulated output makes real frames
            frame->Release();
        modes->Release();
        in->Release();
        out->Release();
        cards[0]->Release();
        it->Release();
        expectNothingLive(sim);
    });
}

TEST(DriverBinding, BadAnswersFromTheDriverAreSurvived)
{
    inItsOwnProcess([] {
        locate(IXOR_SIM_CAPTURE_LIB, IXOR_SIM_ENCODER_LIB);
        const SimDriverControl* sim = openSimDriver(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry);
        ASSERT_TRUE(sim);
        // This card comes first in the iterator, so it is the one fetched below, and the modes are
        // added to it as well.
        const int nameless = sim->addDevice(nullptr, nullptr);
        sim->addDevice("Card B", "Plexa Duo");
        sim->addDevice("Card C", "Plexa Duo");
        sim->addMode(nameless, 0, 0x31323334, "ok", 1920, 1080, 1000, 25000, plexaProgressiveFrame, 0);
        sim->addMode(nameless, 0, 0x31323335, "never read", 1920, 1080, 1000, 25000, plexaProgressiveFrame, 0);

        IPlexaIterator* it = CreatePlexaIteratorInstance();
        ASSERT_TRUE(it);
        IPlexa* card = nullptr;
        ASSERT_EQ(it->Next(&card), S_OK);
        EXPECT_EQ(displayName(card), ""); // a null name reads as empty
        Com::String model;
        EXPECT_EQ(card->GetModelName(model.out()), S_OK);
        EXPECT_EQ(model.toUtf8(), "");

        sim->failNext("IPlexaIterator::Next", 1); // the iterator fails midway
        // Cards B and C are still to come, but the helper stops at the first error and returns
        // nothing. The count of 2 below is the one good call above plus this failing one: there is
        // no second try.
        std::vector<IPlexa*> rest = allCards(it);
        EXPECT_TRUE(rest.empty());
        EXPECT_EQ(sim->callsNamed("IPlexaIterator::Next"), 2u);

        sim->failNext("IPlexa::GetDisplayName", 1);
        Com::String name;
        // A failing call leaves the holder empty, so its text can still be read, but only the
        // result tells this from a card that has no name.
        EXPECT_LT(card->GetDisplayName(name.out()), 0);
        EXPECT_EQ(name.toUtf8(), "");

        // A mode iterator failing midway leaves the modes read so far.
        IPlexaInput* input = query<IPlexaInput>(card, IID_IPlexaInput);
        ASSERT_TRUE(input);
        IPlexaDisplayModeIterator* modes = nullptr;
        ASSERT_EQ(input->GetDisplayModeIterator(&modes), S_OK);
        std::vector<std::string> names;
        IPlexaDisplayMode* m = nullptr;
        bool failed = false;
        while (true) {
            // The error is armed once one mode has been read. Round one stores "ok", round two
            // arms the error and gets it, so the second mode is not reached and the list keeps one
            // name.
            if (names.size() == 1)
                sim->failNext("IPlexaDisplayModeIterator::Next", 1);
            const HRESULT r = modes->Next(&m);
            if (r != S_OK || !m) {
                // A negative result is an error, while the normal end of a list is a non-negative
                // code other than S_OK. The sign therefore separates a failure from running out of
                // modes, which allCards() does not do.
                failed = r < 0;
                break;
            }
            names.push_back(PlexaVideoMode::fromDisplayMode(m).name);
            m->Release();
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(names, std::vector<std::string>{"ok"});
        modes->Release();
        input->Release();

        // Here the library is bound and the entry point exists, but the driver refuses to create
        // the object. The factory passes that on as null, so callers must test for it even when
        // the API is present.
        sim->failNext("CreatePlexaIteratorInstance", 1);
        EXPECT_FALSE(CreatePlexaIteratorInstance());

        card->Release();
        it->Release();
        expectNothingLive(sim);
    });
}

TEST(DriverBinding, MissingFrameworkGivesNullFactories)
{
    inItsOwnProcess([] {
        // Neither path exists, so loading fails for both drivers. Each factory must then answer
        // null and not call through an entry point that was not found.
        locate("/nonexistent/ixor/libPlexaAPI.so", "/nonexistent/ixor/libStreamingEncoder.so");
        EXPECT_FALSE(CreatePlexaIteratorInstance());
        EXPECT_FALSE(CreatePlexaDiscoveryInstance());
        EXPECT_FALSE(CreatePlexaAPIInformationInstance());
        EXPECT_FALSE(CreateOpenGLScreenPreviewHelper());
        EXPECT_FALSE(CreateCocoaScreenPreview(nullptr));
        EXPECT_FALSE(CreateVideoConversionInstance());
        EXPECT_FALSE(CreateVideoFrameAncillaryPacketsInstance());
        // Asked after the attempts above, so a binding that was tried and failed does not count as
        // present.
        EXPECT_FALSE(IsPlexaAPIPresent());
        EXPECT_FALSE(CreateVynStreamingDiscoveryInstance());
        EXPECT_FALSE(CreateVynStreamingH264NALParser());
    });
}

TEST(DriverBinding, FrameworkWithoutTheDiscoveryEntryPoint)
{
    inItsOwnProcess([] {
        locate(IXOR_SIM_CAPTURE_NODISCOVERY_LIB, IXOR_SIM_ENCODER_LIB);
        const SimDriverControl* sim = openSimDriver(IXOR_SIM_CAPTURE_NODISCOVERY_LIB, kPlexaSimControlEntry);
        ASSERT_TRUE(sim);
        sim->addDevice("Card A", "Plexa Quad");
        // The discovery factory is called first on purpose of this case: the call that does the
        // binding gets null itself, yet presence is true afterwards and the iterator still works.
        // One absent entry point disables its own factory and not the whole library.
        EXPECT_FALSE(CreatePlexaDiscoveryInstance());
        EXPECT_TRUE(IsPlexaAPIPresent());
        IPlexaIterator* it = CreatePlexaIteratorInstance();
        ASSERT_TRUE(it);
        std::vector<IPlexa*> cards = allCards(it);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(displayName(cards[0]), "Card A");
        cards[0]->Release();
        it->Release();
        expectNothingLive(sim);
    });
}

TEST(DriverBinding, MissingStreamingBundleLeavesTheCardsAlone)
{
    inItsOwnProcess([] {
        locate(IXOR_SIM_CAPTURE_LIB, "/nonexistent/ixor/libStreamingEncoder.so");
        const SimDriverControl* sim = openSimDriver(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry);
        ASSERT_TRUE(sim);
        EXPECT_FALSE(CreateVynStreamingDiscoveryInstance());
        // The order matters here: presence and the call count are read after the streaming factory
        // and before the first card factory, which would bind the cards and change both.
        EXPECT_FALSE(IsPlexaAPIPresent()); // the streaming binding did not bind the cards
        EXPECT_EQ(sim->callCount(), 0u);
        IPlexaDiscovery* discovery = CreatePlexaDiscoveryInstance();
        ASSERT_TRUE(discovery);
        IPlexaIterator* it = CreatePlexaIteratorInstance();
        ASSERT_TRUE(it);
        it->Release();
        discovery->Release();
        expectNothingLive(sim);
    });
}

namespace {

// Records notifications as text, "+" for arrived, "-" for removed and "~" for a mode change. They
// come in on the simulator's thread while the test reads on its own, hence the lock and the atomic
// members. The object lives on the stack, so Release() just counts and does not delete.
class RecordingStreamingCallback final : public IVynStreamingDeviceNotificationCallback {
public:
    HRESULT QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT StreamingDeviceArrived(IPlexa* d) override { return note(d, "+"); }
    HRESULT StreamingDeviceRemoved(IPlexa* d) override { return note(d, "-"); }
    HRESULT StreamingDeviceModeChanged(IPlexa* d, VynStreamingDeviceMode mode) override
    {
        // The mode is a code of four characters, highest byte first. Its bytes are unpacked behind
        // a space and closed with a zero, so the bytes i, d, l, e become " idle", ready to be put
        // after the device's name.
        const char code[] = {' ', char(mode >> 24), char(mode >> 16), char(mode >> 8), char(mode), 0};
        return note(d, "~", code);
    }
    // Returns a copy made under the lock, so the caller can compare it while further notifications
    // come in.
    std::vector<std::string> seen()
    {
        std::lock_guard<std::mutex> g(lock);
        return mSeen;
    }
    // Starts at 1 for the test's own reference. Once the driver has given back what it took, the
    // count must be 1 again.
    std::atomic<ULONG> refs{1};
    std::atomic<bool> onCallerThread{false};
    // Taken when the object is constructed, so the callback has to be created on the thread that
    // installs it for onCallerThread to mean anything.
    std::thread::id caller = std::this_thread::get_id();

private:
    HRESULT note(IPlexa* d, const char* what, const char* tail = "")
    {
        if (std::this_thread::get_id() == caller)
            onCallerThread = true;
        // The name is fetched from the driver before the lock is taken, so no call into the driver
        // runs while seen() may be waiting. The entry is then joined from three parts, such as
        // "~", "IXOR Stream" and " idle".
        Com::String name;
        d->GetDisplayName(name.out());
        std::lock_guard<std::mutex> g(lock);
        mSeen.push_back(what + name.toUtf8() + tail);
        return S_OK;
    }
    std::mutex lock;
    std::vector<std::string> mSeen;
};

} // namespace

TEST(DriverBinding, SimulatedStreamingLibraryGivesItsDiscovery)
{
    inItsOwnProcess([] {
        locate("/nonexistent/ixor/libPlexaAPI.so", IXOR_SIM_ENCODER_LIB);
        // The encoder library has a control entry of its own. Devices and live objects are counted
        // there, apart from the card library, which is absent in this case.
        const SimDriverControl* sim = openSimDriver(IXOR_SIM_ENCODER_LIB, kVynStreamingSimControlEntry);
        ASSERT_TRUE(sim);
        const int id = sim->addDevice("IXOR Stream", nullptr);
        sim->setDetectedMode(id, 0x48703330);

        IVynStreamingDiscovery* discovery = CreateVynStreamingDiscoveryInstance();
        ASSERT_TRUE(discovery);
        EXPECT_FALSE(CreatePlexaIteratorInstance()); // the card framework stays missing
        RecordingStreamingCallback callback;
        ASSERT_EQ(discovery->InstallDeviceNotifications(&callback), S_OK);
        ASSERT_TRUE(sim->waitIdle(5000));
        EXPECT_FALSE(callback.onCallerThread);
        EXPECT_TRUE(sim->reportDeviceMode(id, vynStreamingDeviceModeEncoding));
        // No device has this number, so the report is refused and must leave no entry: the list
        // below has four, and none comes from this call.
        EXPECT_FALSE(sim->reportDeviceMode(id + 100, vynStreamingDeviceModeIdle));
        sim->removeDevice(id);
        ASSERT_TRUE(sim->waitIdle(5000));
        // Each arrival is followed by the device's mode.
        EXPECT_EQ(callback.seen(), (std::vector<std::string>{"+IXOR Stream", "~IXOR Stream idle",
                                                             "~IXOR Stream enco", "-IXOR Stream"}));
        EXPECT_EQ(discovery->UninstallDeviceNotifications(), S_OK);
        EXPECT_EQ(callback.refs, 1u);
        discovery->Release();

        IVynStreamingH264NALParser* parser = CreateVynStreamingH264NALParser();
        ASSERT_TRUE(parser);
        parser->Release();
        // No reset() comes before this count. The device was removed above and the callback
        // uninstalled, so the objects must be gone by the releases alone.
        EXPECT_EQ(sim->liveObjects(nullptr), 0);
    });
}

TEST(DriverBinding, StreamingDeviceInputAnswersItsDetectedMode)
{
    inItsOwnProcess([] {
        locate("/nonexistent/ixor/libPlexaAPI.so", IXOR_SIM_ENCODER_LIB);
        const SimDriverControl* sim = openSimDriver(IXOR_SIM_ENCODER_LIB, kVynStreamingSimControlEntry);
        ASSERT_TRUE(sim);
        const int id = sim->addDevice("IXOR Stream", nullptr);
        const int bare = sim->addDevice("Not an encoder", nullptr);
        // The device is still announced like any other, but it offers no interfaces. It shows that
        // a device reported by discovery need not have an encoder input.
        sim->setInterfaces(bare, 0);

        // The callback outlives the installation because it stays on the stack until after the
        // uninstall, so fixed numbers can stand in for a real reference count.
        struct Device : IVynStreamingDeviceNotificationCallback {
            HRESULT QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
            ULONG AddRef() override { return 2; }
            ULONG Release() override { return 1; }
            HRESULT StreamingDeviceArrived(IPlexa* d) override
            {
                // The pointer is kept after the notification returns, so the device needs a
                // reference of its own. Each one is released at the end of the case.
                d->AddRef();
                std::lock_guard<std::mutex> g(lock);
                devices.push_back(d);
                return S_OK;
            }
            HRESULT StreamingDeviceRemoved(IPlexa*) override { return S_OK; }
            HRESULT StreamingDeviceModeChanged(IPlexa*, VynStreamingDeviceMode) override { return S_OK; }
            std::mutex lock;
            std::vector<IPlexa*> devices;
        } callback;

        IVynStreamingDiscovery* discovery = CreateVynStreamingDiscoveryInstance();
        ASSERT_TRUE(discovery);
        ASSERT_EQ(discovery->InstallDeviceNotifications(&callback), S_OK);
        ASSERT_TRUE(sim->waitIdle(5000));
        ASSERT_EQ(callback.devices.size(), 2u);
        // Devices are announced in the order they were added, so entry 0 is the encoder and entry
        // 1 the device without interfaces.
        IVynStreamingDeviceInput* input = query<IVynStreamingDeviceInput>(callback.devices[0], IID_IVynStreamingDeviceInput);
        ASSERT_TRUE(input);
        PlexaDisplayMode mode = 0;
        EXPECT_EQ(input->GetCurrentDetectedVideoInputMode(&mode), S_OK);
        EXPECT_EQ(mode, vynStreamingDisplayModeUnknown);
        // The input object was obtained before this change and still gives the new mode, so the
        // mode is read from the device at each call. Until a signal is set, the answer is the
        // unknown mode together with S_OK, not an error.
        sim->setDetectedMode(id, 0x48703330);
        EXPECT_EQ(input->GetCurrentDetectedVideoInputMode(&mode), S_OK);
        EXPECT_EQ(mode, 0x48703330u);
        sim->failNext("IVynStreamingDeviceInput::GetCurrentDetectedVideoInputMode", 1);
        EXPECT_LT(input->GetCurrentDetectedVideoInputMode(&mode), 0);
        input->Release();
        EXPECT_FALSE(query<IVynStreamingDeviceInput>(callback.devices[1], IID_IVynStreamingDeviceInput));

        // Uninstalling comes before the releases and before the callback leaves scope, so no
        // notification can reach an object that is gone.
        discovery->UninstallDeviceNotifications();
        discovery->Release();
        for (IPlexa* d : callback.devices)
            d->Release();
        sim->reset();
        EXPECT_EQ(sim->liveObjects(nullptr), 0);
    });
}

TEST(DriverBinding, SimulatorClockStepsOrRunsInRealTime)
{
    inItsOwnProcess([] {
        // Only the simulator's control is used here and no factory is called, so the case sets no
        // driver locations.
        const SimDriverControl* sim = openSimDriver(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry);
        ASSERT_TRUE(sim);
        EXPECT_EQ(sim->currentFrame(), 0);
        EXPECT_FALSE(sim->waitFrame(1, 20)); // step mode: nothing moves by itself
        sim->advanceFrames(3);
        EXPECT_EQ(sim->currentFrame(), 3);
        // Frame 3 has already been reached, so a wait with no time allowed succeeds at once. The
        // earlier wait for frame 1 had to run out, since nothing had advanced the clock.
        EXPECT_TRUE(sim->waitFrame(3, 0));

        sim->setClockMode(1, 1000, 100000); // 100 frames per second
        // A frame lasts 1000/100000 of a second, which is 10 ms. Going from frame 3 to frame 6
        // takes about 30 ms, so the limit of 5000 leaves ample room on a slow machine.
        EXPECT_TRUE(sim->waitFrame(6, 5000));
        sim->setClockMode(0, 0, 0);
        const int64_t stopped = sim->currentFrame();
        // The clock may run past frame 6 between the end of the wait and the switch back to step
        // mode, so only a lower bound can be checked.
        EXPECT_GE(stopped, 6);
        sim->advanceFrames(1);
        EXPECT_GE(sim->currentFrame(), stopped + 1);

        sim->reset();
        EXPECT_EQ(sim->currentFrame(), 0);
        EXPECT_EQ(sim->liveObjects(nullptr), 0);
    });
}

TEST(DriverBinding, FactoriesCalledFromManyThreadsAtOnceAllGetTheirObjects)
{
    inItsOwnProcess([] {
        locate(IXOR_SIM_CAPTURE_LIB, IXOR_SIM_ENCODER_LIB);
        const SimDriverControl* sim = openSimDriver(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry);
        ASSERT_TRUE(sim);
        sim->addDevice("Card A", "Plexa Quad");
        constexpr int kThreads = 8;
        // Both lists get their full size before the threads start. Each thread writes its own
        // element only and the lists are read after the joins, so no lock is needed.
        std::vector<IPlexaIterator*> iterators(kThreads, nullptr);
        std::vector<IVynStreamingDiscovery*> discoveries(kThreads, nullptr);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                // The threads spin until all 8 have arrived, so their first factory calls fall
                // close together. Without this gate the first thread could finish the binding
                // before the last one had even started.
                while (ready < kThreads) {
                }
                iterators[i] = CreatePlexaIteratorInstance();
                discoveries[i] = CreateVynStreamingDiscoveryInstance();
                EXPECT_TRUE(IsPlexaAPIPresent());
            });
        for (auto& t : threads)
            t.join();
        for (int i = 0; i < kThreads; ++i) {
            ASSERT_TRUE(iterators[i]) << i;
            ASSERT_TRUE(discoveries[i]) << i;
            // Every iterator lists the single card from the beginning, so the iterators made at
            // the same time do not share a position.
            std::vector<IPlexa*> cards = allCards(iterators[i]);
            EXPECT_EQ(cards.size(), 1u);
            for (IPlexa* c : cards)
                c->Release();
            iterators[i]->Release();
            discoveries[i]->Release();
        }
        // Eight factory calls must reach the driver's entry point exactly eight times: none is
        // lost while another thread is binding, and the binding creates no iterator of its own.
        EXPECT_EQ(sim->callsNamed("CreatePlexaIteratorInstance"), size_t(kThreads));
        expectNothingLive(sim);
    });
}
