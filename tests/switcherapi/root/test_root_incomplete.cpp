// A library whose feature parts did not register: the root alone, linked without them. It names
// what is missing once on stderr and hands out neither discovery objects nor roots.
#include "CVynSwitcher.h"
#include "VynFeature.h"
#include "VynSwitcherAPI.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

TEST(RootIncomplete, MissingPartsAreNamedOnceAndNothingIsHandedOut)
{
    const std::vector<VynFeatureKind> missing = VynMissingFeatureKinds();
    // Everything but the root's own members belongs to a part that is not linked here (the test
    // below registers Talkback).
    std::set<VynFeatureKind> expected;
    for (int k = 0; k <= int(VynFeatureKind::TransferQueue); ++k)
        expected.insert(VynFeatureKind(k));
    expected.erase(VynFeatureKind::MfgTest);
    expected.erase(VynFeatureKind::SaveRecall);
    expected.erase(VynFeatureKind::Talkback);
    std::set<VynFeatureKind> got(missing.begin(), missing.end());
    got.erase(VynFeatureKind::Talkback);
    EXPECT_EQ(got, expected);

    testing::internal::CaptureStderr();
    EXPECT_EQ(GetVynSwitcherDiscoveryInstance_0007(), nullptr);
    EXPECT_EQ(CVynSwitcher::CreateInstance(), nullptr);
    EXPECT_EQ(GetVynSwitcherDiscoveryInstance_0007(), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    // Whether this process already reported it decides between one line and none.
    if (!err.empty()) {
        EXPECT_EQ(err.find("VynSwitcherAPI: incomplete library, no part makes MixEffectBlock DownstreamKey"), 0u)
            << err;
        EXPECT_NE(err.find(" TransferQueue.\n"), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line only: " << err;
    }
    EXPECT_EQ(CVynSwitcher::LiveRootsForTesting(), 0);

    VynFeatureArgs args;
    EXPECT_EQ(VynMakeFeature(VynFeatureKind::Input, args), nullptr);
}

// A part that registers makes its kinds and is no longer missing; kinds it leaves go on down.
TEST(RootIncomplete, ARegisteredPartIsUsedAndCountsAsPresent)
{
    struct Made : VynFeature {
        using VynFeature::VynFeature;
        IUnknown* GetUnknown() override { return nullptr; }
        void HandleRoutedAtom(uint32_t, void*) override {}
    };
    // The chain keeps the part for the rest of the program (the cases after this one ask it too):
    // it holds its own count, never this case's stack.
    auto calls = std::make_shared<int>(0);
    VynChainFeatureFactory({VynFeatureKind::Talkback},
                           [calls](VynFeatureKind kind, const VynFeatureArgs& args) -> VynPartFeature {
                               ++*calls;
                               if (kind != VynFeatureKind::Talkback)
                                   return std::nullopt;
                               return std::unique_ptr<VynFeature>(new Made(args));
                           });
    VynFeatureArgs args;
    EXPECT_NE(VynMakeFeature(VynFeatureKind::Talkback, args), nullptr);
    VynMakeFeature(VynFeatureKind::SaveRecall, args); // asks the part, then the root's own
    EXPECT_EQ(VynMakeFeature(VynFeatureKind::Input, args), nullptr);
    EXPECT_EQ(*calls, 3);
    for (VynFeatureKind kind : VynMissingFeatureKinds())
        EXPECT_NE(kind, VynFeatureKind::Talkback);
    EXPECT_FALSE(VynFeaturePartsComplete());
}

} // namespace
