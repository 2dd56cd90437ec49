// The macro wrappers bound to a real root, loaded at run time and connected to the simulated
// switcher with its full answer set: replay of the starting slots, run status echoes, and a macro
// uploaded and downloaded again with its outcome reaching the pool wrapper's notify.
#include "APIMacro.h"
#include "AllAnswers.h"
#include "InitialState.h"
#include "SimSession.h"
#include "SimSwitcher.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {



// The smart pointer holds its own reference, so a transfer can still be asked for its macro after
// the notify call that brought it has returned.
struct Outcome {
    uint32_t code;
    uint32_t index;
    COMPtr<IVynSwitcherTransferMacro> transfer;
};

TEST(MacrosOnSimulator, ReplayEchoesAndAMacroRoundTrip)
{
    ensureApplication();
    sim::Topology topology = sim::Topology::T0(4);
    topology.macros = 8;
    topology.macroSlots.push_back({1, false, "Opener", "Cut to camera 2"});
    sim::SimSwitcher s(topology);
    ASSERT_TRUE(s.Start()) << s.error();
    auto answers = std::make_unique<sim::SimAllAnswers>(s, topology);
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;

    IVynSwitcherMacroPool* pool = nullptr;
    IVynSwitcherMacroControl* control = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherMacroPool, reinterpret_cast<LPVOID*>(&pool)), S_OK);
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherMacroControl, reinterpret_cast<LPVOID*>(&control)), S_OK);
    // The starting slots are reported right after the initial state.
    auto slotReported = [&] {
        bool valid = false;
        return pool->IsValid(1, &valid) == S_OK && valid;
    };
    // Without this wait flush() could read slot 1 while it is still empty.
    ASSERT_TRUE(waitUntil(slotReported));
    {
        // The inner scope destroys the wrappers, and with them their subscriptions, before the
        // references to pool, control and root are released below.
        APIMacroPoolCallback wp(pool);
        APIMacroControlCallback wc(control);
        SignalRecorder poolSignals(&wp);
        SignalRecorder controlSignals(&wc);
        std::vector<Outcome> outcomes;
        // Users connect by signal text: the signatures are interface.
        for (const char* sig : {"notify(VynSwitcherMacroPoolEventType,uint32_t,COMPtr<IVynSwitcherTransferMacro>)",
                                "nameChanged(uint,QString)", "validChanged(uint,bool)"})
            EXPECT_GE(wp.metaObject()->indexOfSignal(sig), 0) << sig;
        // The lookup compares text and gives -1 when nothing matches, so uint and uint32_t count
        // as different here although they are one type.
        for (const char* sig : {"runStatusChanged(VynSwitcherMacroRunStatus,bool,uint32_t)",
                                "recordStatusChanged(VynSwitcherMacroRecordStatus,uint32_t)"})
            EXPECT_GE(wc.metaObject()->indexOfSignal(sig), 0) << sig;
        QObject::connect(&wp, &APIMacroPoolCallback::notify, &wp,
                         [&](VynSwitcherMacroPoolEventType code, uint32_t index, COMPtr<IVynSwitcherTransferMacro> t) {
                             // Property changes pass through notify too; only the three transfer
                             // outcomes are kept.
                             if (code == VynFourCC("mats") || code == VynFourCC("matf") || code == VynFourCC("matc"))
                                 outcomes.push_back({code, index, t});
                         });

        // Replay: slot 1 as the switcher started, every other slot empty.
        wp.flush();
        const std::vector<std::string> replay = poolSignals.entries();
        // A slot gives four change signals, each followed by its raw event, so slot n starts at
        // entry 8n. Slot 1 has its validity at 8, its name at 8 + 4 = 12 and its description at 8
        // + 6 = 14.
        ASSERT_EQ(replay.size(), 8u * 8u);
        EXPECT_EQ(replay[8], "validChanged(1,true)");
        EXPECT_EQ(replay[12], "nameChanged(1,Opener)");
        EXPECT_EQ(replay[14], "descriptionChanged(1,Cut to camera 2)");
        EXPECT_EQ(replay[0], "validChanged(0,false)");
        wc.flush();
        EXPECT_EQ(controlSignals.entries(),
                  (std::vector<std::string>{"runStatusChanged(0,false,0)", "recordStatusChanged(0,0)"}));
        // The replay has to be gone before the next wait, or its entries would satisfy the count
        // at once.
        poolSignals.clear();
        controlSignals.clear();

        // Running a macro comes back queued as the switcher reports it.
        ASSERT_EQ(control->Run(1), S_OK);
        ASSERT_TRUE(controlSignals.waitForCount(1));
        EXPECT_EQ(controlSignals.entries()[0], "runStatusChanged(1,false,1)");
        EXPECT_TRUE(controlSignals.allOnMainThread());

        // Upload into slot 5, then download it again.
        std::vector<uint8_t> content(2500);
        // 13 is odd, so the byte pattern repeats only after 256 bytes, and data shifted by less
        // than that fails the comparison. For i = 20 the value 261 wraps to 5.
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = uint8_t(i * 13 + 1);
        IVynSwitcherMacro* macro = nullptr;
        ASSERT_EQ(pool->CreateMacro(uint32_t(content.size()), &macro), S_OK);
        void* bytes = nullptr;
        macro->GetBytes(&bytes);
        std::memcpy(bytes, content.data(), content.size());
        CFStringRef name = CFStringCreateWithCString(nullptr, "Closer", kCFStringEncodingUTF8);
        CFStringRef note = CFStringCreateWithCString(nullptr, "Fade out", kCFStringEncodingUTF8);
        // The test drops its references to both strings and the macro straight after this call,
        // while the transfer may still be running, so the upload cannot rely on them.
        ASSERT_EQ(pool->Upload(5, name, note, macro, nullptr), S_OK);
        CFRelease(name);
        CFRelease(note);
        macro->Release();
        ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }, 20000));
        EXPECT_EQ(outcomes[0].code, VynFourCC("mats"));
        EXPECT_EQ(outcomes[0].index, 5u);
        EXPECT_TRUE(outcomes[0].transfer);
        // The switcher reports the stored slot.
        ASSERT_TRUE(waitUntil([&] {
            // The report may come before or after the outcome and among other signals, so the
            // whole list is searched on each poll.
            for (const std::string& e : poolSignals.entries())
                if (e == "nameChanged(5,Closer)")
                    return true;
            return false;
        }));

        ASSERT_EQ(pool->Download(5, nullptr), S_OK);
        // The upload's outcome is still in the list, so the download's is the second one; both end
        // with the same code.
        ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }, 20000));
        EXPECT_EQ(outcomes[1].code, VynFourCC("mats"));
        ASSERT_TRUE(outcomes[1].transfer);
        IVynSwitcherMacro* got = nullptr;
        ASSERT_EQ(outcomes[1].transfer->GetMacro(&got), S_OK);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->GetSize(), content.size());
        void* gotBytes = nullptr;
        got->GetBytes(&gotBytes);
        EXPECT_EQ(std::memcmp(gotBytes, content.data(), content.size()), 0);
        got->Release();
        // The kept transfers are released while the pool and its wrapper still exist.
        outcomes.clear();
    }
    // The interfaces obtained from the root go first, then the root itself. The simulator stops
    // last, after the answers that were built on it are gone.
    pool->Release();
    control->Release();
    root->Release();
    answers.reset();
    s.Stop();
}

} // namespace
