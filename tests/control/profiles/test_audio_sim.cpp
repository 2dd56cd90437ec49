// The classic audio mixer of a profile against the simulated switcher: what a save writes (one
// table of xmlstarlet expressions), a restore onto a switcher with fewer inputs and outputs, and
// elements without their id or index.
#include "COMPtr.h"
#include "ProfileSimSupport.h"
#include "ProfileTaskSupport.h"
#include "ProfileAudioSupport.h"
#include "ProfileTreeGUI.h"
#include "SimSession.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherInterfaceIds.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using namespace profilesim;

namespace {

using namespace classicmixer;

// Saves the audio mixer of simulated switchers to XML files, restores such files, and checks both
// directions. The save test writes one file per topology and runs a table of expressions against
// them, each row choosing its file by topology name. The restore tests load a saved or
// hand-written document into a session and look at the collected failures. They then poll the
// switcher's interfaces until the restored values show up, because these may arrive after the
// restore call has returned.
struct SaveRow {
    const char* topology;
    const char* expr;
    const char* expected;
};

TEST(ClassicAudioSave, WritesTheMixerItsInputsAndOutputsAndNothingWithoutTheMixer)
{
    // XPath positions start at 1, so AudioInput[2] is the second element. The counts catch
    // attributes that are missing or extra, and expressions such as name(@*[4]) also fix the place
    // at which an attribute is written.
    const SaveRow rows[] = {
        {"classic", "count(/Profile/AudioMixer)", "1"},
        {"classic", "count(/Profile/AudioMixer/@*)", "4"},
        {"classic", "/Profile/AudioMixer/@programOutGain", "-6.5"},
        {"classic", "name(/Profile/AudioMixer/@*[4])", "audioFollowVideoCrossfadeTransition"},
        {"classic", "name(/Profile/AudioMixer/*[1])", "AudioInputs"},
        {"classic", "name(/Profile/AudioMixer/*[2])", "AudioMonitorOutputs"},
        {"classic", "name(/Profile/AudioMixer/*[3])", "AudioHeadphoneOutputs"},
        {"classic", "count(/Profile/AudioMixer/AudioInputs/AudioInput)", "4"},
        {"classic", "/Profile/AudioMixer/AudioInputs/AudioInput[2]/@id", "2"},
        {"classic", "/Profile/AudioMixer/AudioInputs/AudioInput[2]/@mixOption", "AudioFollowVideo"},
        {"classic", "/Profile/AudioMixer/AudioInputs/AudioInput[2]/@gain", "-6.5"},
        {"classic", "/Profile/AudioMixer/AudioInputs/AudioInput[1]/@gain", "0"},
        {"classic", "count(/Profile/AudioMixer/AudioInputs/AudioInput[1]/@*)", "4"},
        {"classic", "count(//XLR)", "0"},
        {"classic", "count(/Profile/AudioMixer/AudioMonitorOutputs/AudioMonitorOutput)", "1"},
        {"classic", "/Profile/AudioMixer/AudioMonitorOutputs/AudioMonitorOutput/@index", "0"},
        {"classic", "count(/Profile/AudioMixer/AudioMonitorOutputs/AudioMonitorOutput/@*)", "7"},
        {"classic", "/Profile/AudioMixer/AudioMonitorOutputs/AudioMonitorOutput/@dimLevel", "50"},
        {"classic", "/Profile/AudioMixer/AudioMonitorOutputs/AudioMonitorOutput/@soloInput", "3"},
        {"classic", "count(/Profile/AudioMixer/AudioHeadphoneOutputs/AudioHeadphoneOutput/@*)", "5"},
        {"classic", "name(/Profile/AudioMixer/AudioHeadphoneOutputs/AudioHeadphoneOutput/@*[5])", "inputSidetoneGain"},
        {"none", "count(/Profile/AudioMixer)", "0"},
    };
    // The folder is deleted with this object, so it is declared outside the session blocks and the
    // files last until the table has run.
    QTemporaryDir dir;
    std::map<std::string, QString> files;
    {
        testsupport::SimSession s(classic());
        ASSERT_TRUE(s.ok()) << s.error();
        // Has to come before the save, which writes the state the mixer has at that moment.
        ASSERT_TRUE(changeMixer(s.root()));
        files["classic"] = dir.filePath(QStringLiteral("classic.xml"));
        ASSERT_TRUE(saveFrom(s.root(), files["classic"]));
    }
    {
        testsupport::SimSession s(withoutMixer());
        ASSERT_TRUE(s.ok()) << s.error();
        files["none"] = dir.filePath(QStringLiteral("none.xml"));
        // Saving succeeds without a mixer too; the element is simply left out of the file.
        ASSERT_TRUE(saveFrom(s.root(), files["none"]));
    }
    // operator[] would add an empty path for an unknown topology, so each row's name has to match
    // one of the keys filled above.
    for (const SaveRow& row : rows)
        EXPECT_EQ(xsel(files[row.topology], QLatin1String(row.expr)), QString::fromLatin1(row.expected))
            << row.topology << ": " << row.expr;
}

// The source has four inputs, more than the target offers. Input 2 exists on both, so its mix
// option and the mixer's program gain are the values that have to arrive.
TEST(ClassicAudioRestore, SurplusInputsAndOutputsAreSkippedQuietlyAndTheRestArrives)
{
    QTemporaryDir dir;
    testsupport::SimSession a(classic());
    testsupport::SimSession b(classic(2, false));
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_TRUE(changeMixer(a.root()));
    const QString path = dir.filePath(QStringLiteral("classic.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    QStringList failures;
    bool success = false;
    // The return value and the success flag are separate results. The flag is not checked here,
    // since other blocks may fail on this switcher.
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    // The blocks of this small switcher have no state to restore; the mixer has no failure.
    for (const QString& failure : failures)
        EXPECT_FALSE(failure.contains(QLatin1String("Audio"))) << failure.toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // The interfaces are fetched anew on each poll, and a missing input counts as not ready
        // yet.
        COMPtr<IVynSwitcherAudioInput> in = audioInput(b.root(), 2);
        COMPtr<IVynSwitcherAudioMixer> m = mixerOf(b.root());
        uint32_t mix = 0;
        double gain = 0;
        // "afvv" is the switcher's value for what the file calls AudioFollowVideo. The gain is
        // compared with a tolerance: -6.5 + 6.5 gives 0 and passes, while a gain still at 0 would
        // give 6.5.
        return in && in->GetMixOption(&mix) == S_OK && mix == VynFourCC("afvv") && m->GetProgramOutGain(&gain) == S_OK &&
               std::abs(gain + 6.5) < 0.01;
    }));
}

// The document mixes elements that lack their key with elements whose key has no counterpart. The
// input without an id and the output without an index are reported by property name, while output
// 1 is passed over. Input 3 stands between two others that cannot be applied, and its gain must
// still arrive.
TEST(ClassicAudioRestore, AnInputOrOutputWithoutItsIdOrIndexFailsItsNodeOnly)
{
    QTemporaryDir dir;
    testsupport::SimSession s(classic());
    ASSERT_TRUE(s.ok()) << s.error();
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\"><AudioMixer><AudioInputs>"
            "<AudioInput mixOption=\"On\"/><AudioInput id=\"3\" mixOption=\"Loud\" gain=\"-3\"/>"
            "<AudioInput id=\"77\" mixOption=\"On\"/></AudioInputs>"
            "<AudioMonitorOutputs><AudioMonitorOutput mute=\"True\"/><AudioMonitorOutput index=\"1\" mute=\"True\"/>"
            "</AudioMonitorOutputs></AudioMixer></Profile>\n");
    // Closing flushes the buffered text, so the restore reads the complete document.
    f.close();
    QStringList failures;
    // Starts as true, so the check for false below proves that the restore itself changed it.
    bool success = true;
    ASSERT_TRUE(restoreTo(s.root(), path, failures, success));
    EXPECT_FALSE(success);
    const QString all = failures.join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("'AudioInput' node 'id' property"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("'AudioMonitorOutput' node 'index' property"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("AudioMonitorOutput[1]"))) << "a missing output is skipped quietly";
    EXPECT_TRUE(testsupport::waitUntil([&] {
        COMPtr<IVynSwitcherAudioInput> in = audioInput(s.root(), 3);
        double gain = 0;
        // Input 3 also carries the mix option "Loud", and its gain of -3 has to get through
        // regardless.
        return in && in->GetGain(&gain) == S_OK && std::abs(gain + 3) < 0.01;
    }));
}

} // namespace
