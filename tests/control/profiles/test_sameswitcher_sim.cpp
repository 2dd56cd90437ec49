// A profile saved from a switcher and restored onto that same switcher, on the simulator's
// production topologies, through the real transfer queue and cache: the restore reports nothing
// and ends in success.
#include "MediaTransferQueue.h"
#include "ProfileSimSupport.h"
#include "SimSession.h"
#include "TransferCache.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace profilesim;

namespace {

struct SwitcherRow {
    const char* name;
    // A factory rather than a finished topology, so each one is built inside its own test and not
    // while the static table is initialised.
    std::function<sim::Topology()> topology;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages; without it the parameter would show up as raw bytes.
void PrintTo(const SwitcherRow& row, std::ostream* out) { *out << row.name; }

// The names become the suffixes of the test names, so each must be unique and hold nothing but
// letters, digits and underscores.
const SwitcherRow kSwitchers[] = {
    {"studio", [] { return sim::Topology::Studio(); }},
    {"large", [] { return sim::Topology::Large(); }},
    {"recording", [] { return sim::Topology::Large(true); }},
    {"multiview", [] { return sim::Topology::MultiViews(); }},
    {"quadrant", [] { return sim::Topology::MultiViews(true); }},
    {"fixed", [] { return sim::Topology::FixedWindows(); }},
    {"classic", [] { return sim::Topology::ClassicAudioSettings(); }},
    {"veltrix", [] { return sim::Topology::VeltrixAudioSettings(); }},
};

class SameSwitcher : public ::testing::TestWithParam<SwitcherRow> {
protected:
    void TearDown() override
    {
        // Both singletons outlive the test, so the switcher set in the body has to be taken out
        // again, or the next test would start with it. TearDown also runs when an ASSERT has ended
        // the body early.
        TransferCache::getInstance()->setSwitcher(nullptr);
        TransferQueue::GetInstance()->setInterface(nullptr);
    }
    QTemporaryDir dir;
};

INSTANTIATE_TEST_SUITE_P(Topologies, SameSwitcher, ::testing::ValuesIn(kSwitchers),
                         [](const ::testing::TestParamInfo<SwitcherRow>& info) { return std::string(info.param.name); });

TEST_P(SameSwitcher, ARestoreOfItsOwnSaveReportsNothing)
{
    testsupport::SimSession s(GetParam().topology());
    ASSERT_TRUE(s.ok()) << s.error();
    // Cache and queue get the switcher before the save, so save and restore both run with the two
    // attached to the same root.
    TransferCache::getInstance()->setSwitcher(s.root());
    TransferQueue::GetInstance()->setInterface(s.root());
    const QString path = dir.filePath(QStringLiteral("Show.xml"));
    ASSERT_TRUE(saveFrom(s.root(), path, 60000));
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restoreTo(s.root(), path, failures, success, nullptr, 60000));
    // The list and the flag are checked separately: a restore that ends in success but still
    // reports a message fails here.
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_TRUE(success);
}

} // namespace
