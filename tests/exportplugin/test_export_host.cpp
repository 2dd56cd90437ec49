// End to end: the plug-in loaded by the test host, its dialog worked by the driver, against the
// simulated switcher on its own loopback address. Stills land in the chosen slot under the
// priority lock and are checked against our own conversion and md5sum; media players follow;
// image and connection failures show their boxes and return the dialog to its states.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "AtomBytes.h"
#include "DigestTestSupport.h"
#include "OutsideTool.h"
#include "ExportTestSupport.h"
#include "ImageResizer.h"
#include "StillReference.h"

#include <map>

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QTest>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace exporthost;
using namespace exporttest;

// The leak checker of the address build: fontconfig's caches inside Qt are not ours. The API
// library's threads may still run at exit, and GCC 12's leak checker crashes reading their dynamic
// thread-local storage under this glibc: thread-local storage is not scanned, so glibc's list of
// thread-local destructors and the GLib main context of Qt's event dispatcher, reachable only from
// there, would look leaked.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
// The leak checker finds this hook by its plain C name, hence the extern "C". Each line of the
// text names a pattern, and a leak is left out when a frame of its allocation stack matches one.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:__cxa_thread_atexit_impl\nleak:libglib-2.0.so\n";
}

namespace {

// Packs a four-letter atom name with the first letter in the highest byte: "PLCK" gives
// 0x504C434B. The reference to an array of five takes only literals of four letters and their
// zero, and the casts to uint8_t keep a negative char from spilling into the higher bytes.
constexpr uint32_t Code(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// Interleaves the picture's planes in the byte order that stillref::ToAy10 reads. Without alpha
// the fourth byte is 255, opaque, and the picture's alpha plane is not touched.
std::vector<uint8_t> Bgra(const Picture& p, bool alpha)
{
    std::vector<uint8_t> v(size_t(p.width) * size_t(p.height) * 4);
    for (size_t i = 0; i < v.size() / 4; ++i) {
        v[4 * i] = p.b[i];
        v[4 * i + 1] = p.g[i];
        v[4 * i + 2] = p.r[i];
        v[4 * i + 3] = alpha ? p.a[i] : 255;
    }
    return v;
}

// Writes the bytes to a temporary file so that the digest is taken by an outside tool and not by
// code under test. A file that cannot be opened gives an empty string, which cannot equal the hex
// form of a 16-byte hash.
std::string Md5OfBytes(const std::vector<uint8_t>& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("expected.ay10");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return "";
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // Closing writes out what QFile still buffers; the digest is taken from the file by name and
    // would otherwise miss the end.
    f.close();
    return switchertest::Md5sum(path.toStdString());
}

// The stored still of `slot`, once the switcher has it.
bool StoredStill(LoopbackSwitcher& sw, uint32_t slot, sim::StoredItem& item)
{
    // The still may be complete a little after the dialog has closed, so this asks again for up to
    // five seconds. On false the item must not be used, which is why callers wrap the call in an
    // assertion.
    return testsupport::waitUntil([&] { return sim::FindSimStoredItem(sw.sim(), sim::ItemKey(0, 0, slot), item); }, 5000);
}

// Only queues the steps; they run once the dialog is open. Waiting for the connection comes first,
// because the slots and the modes on offer depend on the switcher, and the export is pressed last,
// when the choices are made.
void ExportSteps(DialogDriver& d, int slot, int mode, bool premultiply)
{
    d.waitForConnected();
    d.chooseSlot(slot);
    d.chooseMode(mode);
    d.setPremultiply(premultiply);
    d.pressExport();
}

} // namespace

// Sends one full-size still through the whole chain, then checks three things apart: the stored
// bytes and their hash, the order of the atoms on the wire, and the source set on the media
// player.
TEST(ExportEndToEnd, EightBitDocumentLandsInTheChosenSlotUnderTheLockAndLoadsThePlayer)
{
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    LoopbackSwitcher sw(ExportTopology());
    ASSERT_TRUE(sw.ok());
    SeedSettings(sw.address());
    const Picture p = MakePicture(1920, 1080, false);
    DocumentSpec doc = MakeRgbDocument(p, 8, false, false);
    // Two dots in the name show that only the last extension is cut off: the still is called
    // "logo.final".
    doc.fileName = "logo.final.psd";
    const SelectorRun run = RunSelectors(doc, [](DialogDriver& d) { ExportSteps(d, 3, 2, false); });
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    EXPECT_TRUE(run.errorBoxes.empty());
    EXPECT_EQ(0, run.prepare);
    EXPECT_EQ(0, run.start);
    EXPECT_EQ(0, run.cont);
    EXPECT_EQ(0, run.finish);
    EXPECT_EQ(0, run.dataAfter);
    // One acquire in the whole run, and the next check wants it matched by a release, so the
    // plug-in keeps no suite of the host.
    EXPECT_EQ(1, run.counters.acquires);
    EXPECT_EQ(run.counters.acquires, run.counters.releases);
    EXPECT_EQ(0, run.counters.refusedAcquires);
    EXPECT_EQ(0, run.counters.badReads);

    sim::StoredItem item;
    ASSERT_TRUE(StoredStill(sw, 3, item));
    EXPECT_EQ("logo.final", item.name);
    // The expected frame is computed from the source picture by the test's own per-pixel form,
    // 1920 x 1080 x 4 = 8294400 bytes, so an error in the plug-in's conversion is not repeated on
    // this side.
    const std::vector<uint8_t> expected = stillref::ToAy10(Bgra(p, false), 1920, 1080, stillref::Rec709());
    EXPECT_EQ(switchertest::Hex(item.hash, 16), Md5OfBytes(expected));
    EXPECT_TRUE(item.bytes == expected);

    // The priority lock for slot 3 came before any transfer.
    const auto atoms = sw.sim().atoms();
    // Both stay -1 when their atom was not recorded, and the assertions after the loop catch that.
    // Only the first of each kind is noted, because the order of the first lock request and the
    // first transfer matters.
    int lockAt = -1, setupAt = -1;
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (atoms[i].code == Code("PLCK") && lockAt < 0)
            lockAt = int(i);
        if (atoms[i].code == Code("FTSD") && setupAt < 0)
            setupAt = int(i);
    }
    ASSERT_GE(lockAt, 0);
    // Fails for a transfer before the lock as well as for no transfer at all, since -1 is below
    // any index of a lock.
    ASSERT_GT(setupAt, lockAt);
    EXPECT_EQ(3, sim::Get16(atoms[size_t(lockAt)].bytes, 10));
    EXPECT_EQ(1, sim::Get8(atoms[size_t(lockAt)].bytes, 13));

    // Mode row 2 is the second media player; its source becomes the still.
    sim::RecordedAtom source;
    ASSERT_TRUE(sw.sim().WaitForAtom(Code("MPSS"), sim::Millis(5000), &source));
    // Players count from 0 on the wire while row 0 of the dialog means no player, so row 2 is
    // player 1. The byte at 11 is the slot chosen above.
    EXPECT_EQ(1, sim::Get8(source.bytes, 9));
    EXPECT_EQ(3, sim::Get8(source.bytes, 11));
    // The address and slot are remembered.
    QSettings s;
    EXPECT_EQ(3, s.value("VynSwitcherExportStillIndex").toInt());
}

// A long document name: the field holds what the switcher keeps, refuses more, and the stored
// still carries exactly the field's name.
TEST(ExportEndToEnd, TheStillNameFieldHoldsWhatTheSwitcherKeeps)
{
    // The base name has 70 letters and the field keeps 64 of them. Three more typed letters must
    // not get in, and the stored name is compared with what the field showed, so dialog and
    // switcher cannot differ.
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    LoopbackSwitcher sw(PalTopology());
    ASSERT_TRUE(sw.ok());
    SeedSettings(sw.address());
    DocumentSpec doc = MakeRgbDocument(MakePicture(720, 576, false), 8, false, false);
    doc.fileName = std::string(70, 'n') + ".psd";
    QString shown;
    const SelectorRun run = RunSelectors(doc, [&](DialogDriver& d) {
        d.waitForConnected();
        d.add("name field", [&](DialogDriver& dd) {
            auto* field = dd.control<QLineEdit>("stillNameTextField");
            // Moves the cursor to the end without selecting. With a selection the typed letters
            // would replace text and the length limit would not be put to the test.
            field->end(false);
            QTest::keyClicks(field, "xyz");
            shown = field->text();
            return true;
        });
        d.pressExport();
    });
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    EXPECT_EQ(std::string(64, 'n'), shown.toStdString());
    sim::StoredItem item;
    // No slot was chosen in this run, so the still lands in slot 0.
    ASSERT_TRUE(StoredStill(sw, 0, item));
    EXPECT_EQ(shown.toStdString(), item.name);
}

// 16-bit documents with and without premultiply, and letterboxing with and without alpha, in a
// 1080-line mode (Rec.709) and in PAL (Rec.601).
struct StillCase {
    // One document and the mode it is exported to. A size different from the mode's makes the
    // picture go through scaling and bars; pal switches both the frame size and the colour matrix.
    const char* name;
    int width, height, depth;
    bool alpha, premultiply;
    bool pal;
};

// The test framework prints a parameter through this operator; without it a failure would show the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& o, const StillCase& c) { return o << c.name; }

class ExportStills : public ::testing::TestWithParam<StillCase> {};

// Builds the expected frame in the plug-in's order: picture to BGRA, scaling where the size
// differs, conversion to words, then premultiply. Premultiply works on the finished words, so it
// cannot be moved before the conversion.
TEST_P(ExportStills, StoredFrameEqualsTheReference)
{
    const StillCase c = GetParam();
    const int modeWidth = c.pal ? 720 : 1920, modeHeight = c.pal ? 576 : 1080;
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    LoopbackSwitcher sw(c.pal ? PalTopology() : ExportTopology());
    ASSERT_TRUE(sw.ok());
    SeedSettings(sw.address());
    const Picture p = MakePicture(c.width, c.height, c.alpha);
    DocumentSpec doc = MakeRgbDocument(p, c.depth, true, false);
    doc.fileName = "still";
    const SelectorRun run = RunSelectors(doc, [&](DialogDriver& d) { ExportSteps(d, 1, 0, c.premultiply); });
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    EXPECT_EQ(0, run.start);
    sim::StoredItem item;
    ASSERT_TRUE(StoredStill(sw, 1, item));
    EXPECT_EQ("still", item.name);
    EXPECT_TRUE(sw.sim().atoms(Code("MPSS")).empty()); // no media player chosen

    std::vector<uint8_t> bgra = Bgra(p, c.alpha);
    ImageResizer::Rect r{0, 0, float(c.width), float(c.height)};
    // Scaling is taken from ImageResizer itself, and only the conversion after it is the test's
    // own. The three cases of 720 x 576 in PAL skip this branch and compare without a resize in
    // between.
    if (c.width != modeWidth || c.height != modeHeight) {
        std::vector<uint8_t> scaled(size_t(modeWidth) * size_t(modeHeight) * 4);
        ASSERT_TRUE(ImageResizer::resizeImage(reinterpret_cast<const unsigned*>(bgra.data()), c.width, c.height, c.alpha,
                                              reinterpret_cast<unsigned*>(scaled.data()), modeWidth, modeHeight));
        // A document without alpha must come out opaque over the whole frame, bars included, so
        // each fourth byte is set to 255 after the resize.
        if (!c.alpha)
            for (size_t i = 3; i < scaled.size(); i += 4)
                scaled[i] = 255;
        bgra.swap(scaled);
        // Fetches where the picture sits in the frame, for the check of the bars below. A centred
        // fit of 1280 x 1024 into 1920 x 1080 is 1350 wide and leaves 285 columns on each side.
        // Without scaling r.x stays 0 and that check is left out.
        ImageResizer::calculateImageSizePreservingAspectRatio(c.width, c.height, modeWidth, modeHeight, &r);
    }
    std::vector<uint8_t> expected =
        stillref::ToAy10(bgra, modeWidth, modeHeight, c.pal ? stillref::Rec601() : stillref::Rec709());
    // Changes the expected words in place. Both chroma samples of a pair use the alpha of its even
    // pixel, so this has to run over whole pairs.
    if (c.premultiply)
        stillref::Premultiply(expected);
    // The switcher's hash is compared with a digest of the expected bytes, so a hash that fits
    // damaged data would still be noticed.
    EXPECT_EQ(switchertest::Hex(item.hash, 16), Md5OfBytes(expected));
    ASSERT_EQ(expected.size(), item.bytes.size());
    // Names the first pixel that differs and stops; a wrong matrix would otherwise print a line
    // for each of up to two million pixels.
    for (size_t i = 0; i < expected.size(); i += 4)
        if (stillref::BE32(&expected[i]) != stillref::BE32(&item.bytes[i])) {
            ADD_FAILURE() << "pixel " << i / 4 << " expected " << std::hex << stillref::BE32(&expected[i]) << " got "
                          << stillref::BE32(&item.bytes[i]);
            break;
        }
    if (int(r.x) > 0) {
        // Side bars: black, opaque without alpha and transparent with it. (The pairs next to the
        // picture see it through the chroma filter.)
        const int bar = int(r.x);
        // Three rows and five columns, two of them three pixels away from the picture's edge. The
        // filter for a pair reads one pixel to the left and the odd pixel of the pair, so at that
        // distance only bar pixels take part.
        for (int y : {0, modeHeight / 2, modeHeight - 1})
            for (int x : {0, bar / 2, bar - 3, modeWidth - bar + 3, modeWidth - 1}) {
                // Takes the word apart: the low ten bits are luma, the next ten chroma, the rest
                // alpha.
                const uint32_t w = stillref::BE32(&item.bytes[(size_t(y) * size_t(modeWidth) + size_t(x)) * 4]);
                EXPECT_EQ(64u, w & 0x3FF) << x << "," << y;
                EXPECT_EQ(512u, (w >> 10) & 0x3FF) << x << "," << y;
                // Opaque is 937 and not 940: 64 + ((4 x 255 x 56119) >> 16) = 64 + 873.
                // Transparent is the bare offset of 64.
                EXPECT_EQ(c.alpha ? 64u : 937u, w >> 20) << x << "," << y;
            }
    }
}

// The first case runs in the 1080-line mode and the other five in PAL. The names become part of
// the test names, which is why they hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(Documents, ExportStills,
                         ::testing::Values(StillCase{"letterboxOpaque", 1280, 1024, 8, false, false, false},
                                           StillCase{"palRgb16alphaPremultiplied", 720, 576, 16, true, true, true},
                                           StillCase{"palRgb8alphaPremultiplied", 720, 576, 8, true, true, true},
                                           StillCase{"palRgb16", 720, 576, 16, false, false, true},
                                           StillCase{"palLetterboxAlpha", 1024, 1024, 8, true, false, true},
                                           StillCase{"palLetterboxOpaque16", 1024, 1024, 16, false, false, true}),
                         [](const ::testing::TestParamInfo<StillCase>& i) { return std::string(i.param.name); });

// Image failures: the box of the read's code, then the dialog is connected again.
struct FailureCase {
    // A case is a change to a good document and the message that must follow. The change is a
    // function, so one table can cover planes, bounds, levels and missing lists.
    const char* name;
    std::function<void(DocumentSpec&)> spoil;
    const char* message;
};

std::ostream& operator<<(std::ostream& o, const FailureCase& c) { return o << c.name; }

class ExportImageFailures : public ::testing::TestWithParam<FailureCase> {};

// Starts from a 64 x 32 document with alpha that the case then spoils in one way, so the message
// can be put down to that change. After the box the dialog must be usable again and close
// normally.
TEST_P(ExportImageFailures, ShowTheirBoxAndReturnToConnected)
{
    const FailureCase c = GetParam();
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    LoopbackSwitcher sw(ExportTopology());
    ASSERT_TRUE(sw.ok());
    SeedSettings(sw.address());
    DocumentSpec doc = MakeRgbDocument(MakePicture(64, 32, true), 8, true, false);
    c.spoil(doc);
    bool connectedAgain = false;
    const SelectorRun run = RunSelectors(doc, [&](DialogDriver& d) {
        ExportSteps(d, 0, 0, false);
        d.waitForErrorBoxes(1);
        // The assignment inside the return keeps the last answer for the check after the run,
        // while a false answer makes the driver try the step again.
        d.add("connected again", [&](DialogDriver& dd) { return connectedAgain = dd.connectedState(); });
        d.pressClose();
    });
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    EXPECT_TRUE(connectedAgain);
    ASSERT_EQ(1u, run.errorBoxes.size());
    EXPECT_EQ("Error", run.errorBoxes[0].first.toStdString());
    EXPECT_EQ(c.message, run.errorBoxes[0].second.toStdString());
    // A failed export is not a failed selector: the user has seen the box, and closing the dialog
    // returns 0 to the host.
    EXPECT_EQ(0, run.start); // closed with the close button
    // The suites must be given back on the failing paths too, wherever the read stopped.
    EXPECT_EQ(run.counters.acquires, run.counters.releases);
    EXPECT_EQ(0, run.counters.badReads);
    sim::StoredItem item;
    EXPECT_FALSE(sim::FindSimStoredItem(sw.sim(), sim::ItemKey(0, 0, 0), item));
}

// Compared letter for letter with the text in the box, so a change of wording in the dialog has to
// be made here too.
const char* const kCode2 = "An error occured during export.";
const char* const kCode3 = "Unable to export an image of this format. RGB 8/16 Bit Required. Resize the image to be "
                           "less than or equal to the current switcher resolution";

// Wrong depths, bounds and numbers of colour planes give the format message; missing lists,
// missing levels, a failing read and a second alpha channel give the general one. An extra plane
// therefore gives a different box in the alpha list than in the composite list.
INSTANTIATE_TEST_SUITE_P(
    Documents, ExportImageFailures,
    ::testing::Values(
        FailureCase{"depth32", [](DocumentSpec& d) { for (Plane& p : d.composite) p.depth = 32; }, kCode3},
        FailureCase{"depth1", [](DocumentSpec& d) { d.alpha[0].depth = 1; }, kCode3},
        FailureCase{"boundsOffset", [](DocumentSpec& d) { d.composite[1].bounds.left = 1; }, kCode3},
        FailureCase{"boundsSmaller", [](DocumentSpec& d) { d.composite[2].bounds.bottom -= 1; }, kCode3},
        FailureCase{"boundsLarger", [](DocumentSpec& d) { d.alpha[0].bounds.right += 1; }, kCode3},
        FailureCase{"twoAlphaChannels", [](DocumentSpec& d) { d.alpha.push_back(d.alpha[0]); }, kCode2},
        FailureCase{"greyScale", [](DocumentSpec& d) { d.composite.resize(1); }, kCode3},
        FailureCase{"fourColourChannels", [](DocumentSpec& d) { d.composite.push_back(d.composite[0]); }, kCode3},
        FailureCase{"noCompositeList", [](DocumentSpec& d) { d.noComposite = true; }, kCode2},
        FailureCase{"noDocumentInfo", [](DocumentSpec& d) { d.noDocumentInfo = true; }, kCode2},
        FailureCase{"noLevels", [](DocumentSpec& d) { d.composite[0].levels = 0; }, kCode2},
        FailureCase{"readFails", [](DocumentSpec& d) { d.composite[0].readError = 2; }, kCode2}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

// A refused version cannot be cured by trying again, so after the box the test takes the number of
// connect requests and the spinner's events and checks 1.5 seconds later that both are the same.
TEST(ExportConnection, VersionRefusedShowsItsBoxAndStopsRetrying)
{
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    sim::Topology t = ExportTopology();
    t.protocolVersion = 0x0002001D;
    LoopbackSwitcher sw(t);
    ASSERT_TRUE(sw.ok());
    SeedSettings(sw.address());
    int requestsAfterBox = -1;
    QStringList spinnerAfterBox;
    const SelectorRun run = RunSelectors(MakeRgbDocument(MakePicture(16, 16, false), 8, false, false), [&](DialogDriver& d) {
        d.waitForErrorBoxes(1);
        // The attempt's end stops the spinner after its box: count from there.
        d.add("box seen", [&](DialogDriver& dd) {
            const QStringList events = dd.spinnerEvents();
            if (events.isEmpty() || events.last() != QLatin1String("hide"))
                return false;
            // Taken only after the spinner's last event is "hide". An earlier count could miss the
            // end of the attempt that is still closing, and the later comparison would fail
            // without a retry.
            requestsAfterBox = sw.sim().stats().connectRequests;
            spinnerAfterBox = dd.spinnerEvents();
            return true;
        });
        // Nothing further may happen: a fixed wait that no condition ends early.
        auto until = std::make_shared<qint64>(0);
        // The step runs after the enclosing lambda has returned, so it holds the time through a
        // shared pointer copied into it; a reference to a local would dangle. Zero means not
        // started: the first call sets the end 1500 ms ahead and later calls compare with it.
        d.add("quiet", [until](DialogDriver&) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (!*until)
                *until = now + 1500;
            return now >= *until;
        });
        d.add("still quiet", [&](DialogDriver& dd) {
            EXPECT_EQ(requestsAfterBox, sw.sim().stats().connectRequests);
            EXPECT_EQ(spinnerAfterBox, dd.spinnerEvents());
            EXPECT_EQ("No Communication", dd.panel()->windowTitle().toStdString());
            return true;
        });
        d.pressClose();
    });
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    ASSERT_EQ(1u, run.errorBoxes.size());
    EXPECT_EQ("IXOR Switcher software update required", run.errorBoxes[0].first.toStdString());
    EXPECT_EQ("Please connect the switcher via USB and run the IXOR Switcher Utility",
              run.errorBoxes[0].second.toStdString());
}

TEST(ExportConnection, UnreachableAddressAlternatesBetweenConnectingAndDisconnected)
{
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    // A loopback address where nothing answers.
    SeedSettings("127.0.0.254");
    const SelectorRun run = RunSelectors(MakeRgbDocument(MakePicture(16, 16, false), 8, false, false), [&](DialogDriver& d) {
        // The third "show" proves that two attempts have ended and a third has begun. An attempt
        // runs until the library gives up, hence the long limit of 20 seconds.
        d.add("three attempts", [](DialogDriver& dd) { return dd.spinnerEvents().count("show") >= 3; }, 20000);
        d.pressClose();
    });
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    EXPECT_TRUE(run.errorBoxes.empty());
    // show, hide, show, hide, show ...
    ASSERT_GE(run.spinnerEvents.size(), 5);
    // Even places must be "show" and odd ones "hide". A doubled or missing event would shift the
    // rest and be seen at its index.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(i % 2 ? "hide" : "show", run.spinnerEvents[i].toStdString()) << i;
}

// The dialog says that nothing answers; an address typed while the next attempt runs replaces
// that attempt: the spinner runs on until the new switcher is connected, with no failure between.
TEST(ExportConnection, NothingAnsweringIsSaidAndANewAddressReplacesTheRunningAttempt)
{
    // The second address is typed only while an attempt is running, because replacing an attempt
    // is the case in question. The spinner's events from that moment on show whether a failure
    // came in between.
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    LoopbackSwitcher sw(ExportTopology());
    ASSERT_TRUE(sw.ok());
    SeedSettings("127.0.0.254");
    QString statusWhileRetrying;
    int spinnerEventsAtTyping = -1;
    const SelectorRun run = RunSelectors(MakeRgbDocument(MakePicture(16, 16, false), 8, false, false), [&](DialogDriver& d) {
        d.add("said that nothing answers", [&](DialogDriver& dd) {
            auto* status = dd.control<QLabel>("connectionStatus");
            // A missing or hidden label counts as no text, so the step goes on only when the
            // message can be seen by the user.
            statusWhileRetrying = status && status->isVisible() ? status->text() : QString();
            return !statusWhileRetrying.isEmpty();
        }, 20000);
        d.add("the next attempt runs", [&](DialogDriver& dd) {
            // The last event "show" means that an attempt is under way; between two attempts it
            // would be "hide" and the step waits for the next one.
            if (dd.spinnerEvents().isEmpty() || dd.spinnerEvents().last() != QLatin1String("show"))
                return false;
            // Noted just before the new address is set, in the same step, so each event after this
            // number belongs to the time after the typing.
            spinnerEventsAtTyping = dd.spinnerEvents().size();
            dd.control<QLineEdit>("addressTextField")->setText(QString::fromStdString(sw.address()));
            return true;
        }, 20000);
        d.waitForConnected(20000);
        d.add("status cleared", [](DialogDriver& dd) { return dd.control<QLabel>("connectionStatus")->isHidden(); });
        d.pressClose();
    });
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    EXPECT_TRUE(run.errorBoxes.empty());
    EXPECT_EQ("No switcher answers at 127.0.0.254.", statusWhileRetrying.toStdString());
    // Stays -1 when the step above did not run, and the comparison of the remaining events would
    // then say nothing.
    ASSERT_GT(spinnerEventsAtTyping, 0);
    // After the typing only the stop at connected.
    EXPECT_EQ(QStringList{"hide"}, run.spinnerEvents.mid(spinnerEventsAtTyping)) << run.spinnerEvents.join(" ").toStdString();
}

// Stops the simulated switcher under an open dialog and starts it again. The address is not typed
// anew, so the dialog has to find its way back by its own retries.
TEST(ExportConnection, LostSwitcherShowsNoCommunicationAndReconnectsWhenItReturns)
{
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    LoopbackSwitcher sw(ExportTopology());
    ASSERT_TRUE(sw.ok());
    SeedSettings(sw.address());
    bool sawNoCommunication = false;
    const SelectorRun run = RunSelectors(MakeRgbDocument(MakePicture(16, 16, false), 8, false, false), [&](DialogDriver& d) {
        d.waitForConnected();
        d.add("switcher stops", [&](DialogDriver&) {
            sw.stop();
            return true;
        });
        d.add("no communication", [&](DialogDriver& dd) {
            return sawNoCommunication = dd.panel()->windowTitle() == QLatin1String("No Communication");
        }, 20000);
        // The result of the restart is the step's result, so the step counts as done only once the
        // switcher is running again.
        d.add("switcher returns", [&](DialogDriver&) { return sw.restart(); });
        d.waitForConnected(20000);
        d.pressClose();
    });
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    EXPECT_TRUE(sawNoCommunication);
    EXPECT_EQ(0, run.start);
}

TEST(ExportDialog, SlotListModeRowsStillNameAndAddressField)
{
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    // Eight stills and two media players; the length of the list and the number of enabled rows
    // below follow from these.
    LoopbackSwitcher sw(ExportTopology(8, 2));
    ASSERT_TRUE(sw.ok());
    // The second argument is the stored slot, which the dialog must select again: the list's
    // current data is 4 below.
    SeedSettings(sw.address(), 4);
    DocumentSpec doc = MakeRgbDocument(MakePicture(16, 16, false), 8, false, false);
    // Nothing is left of this name without its extension, so the name field must be empty.
    doc.fileName = ".psd";
    const SelectorRun run = RunSelectors(doc, [&](DialogDriver& d) {
        d.waitForConnected();
        d.add("lists", [&](DialogDriver& dd) {
            auto* list = dd.control<QComboBox>("stillList");
            // The slots arrive one by one after the connect. Only when the last of the eight has
            // its text can the first be checked without a race.
            if (list->count() != 8 || list->itemText(7).isEmpty())
                return false;
            // The label counts from 1 while the item's data counts from 0, so slot 4 reads "5."
            // further down.
            EXPECT_EQ("1. Empty", list->itemText(0).toStdString());
            EXPECT_EQ(4, list->currentData().toInt());
            EXPECT_EQ("", dd.control<QLineEdit>("stillNameTextField")->text().toStdString());
            auto* modes = dd.control<QButtonGroup>("modeButtons");
            // Row 0, no player, and rows 1 and 2 for the two players are enabled; the rows beyond
            // them must be off.
            for (int row = 0; row < modes->buttons().size(); ++row)
                EXPECT_EQ(row <= 2, modes->button(row)->isEnabled()) << row;
            // A still named by the switcher, shown as plain text.
            const uint8_t hash[16] = {1};
            // The name looks like markup on purpose: the list must show the tag as it is and not
            // format it.
            sw.sim().SendAtoms({sim::BuildFrameEntry(0, 4, true, hash, "Logo <b>")});
            return true;
        });
        d.add("named still", [](DialogDriver& dd) {
            return dd.control<QComboBox>("stillList")->itemText(4) == QLatin1String("5. Logo <b>");
        });
        d.add("address field", [](DialogDriver& dd) {
            auto* field = dd.control<QLineEdit>("addressTextField");
            // Clearing and typing go through key events, because setText would pass by the check
            // of single characters that is tested here.
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            // No text on the way is a valid address, so nothing is tried.
            QTest::keyClicks(field, "99a9.999.999.9999");
            EXPECT_EQ("999.999.999.999", field->text().toStdString()); // a letter and a 16th character refused
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, "999.1.1.1");
            // The form is accepted but 999 is no possible octet: the text turns red, the title
            // reports no communication and the export button is off.
            EXPECT_EQ("999.1.1.1", field->text().toStdString());
            EXPECT_EQ(QColor(Qt::red), field->palette().color(QPalette::Text));
            EXPECT_EQ("No Communication", dd.panel()->windowTitle().toStdString());
            EXPECT_FALSE(dd.control<QPushButton>("exportButton")->isEnabled());
            // Each octet is in range here, and still the broadcast address is marked as no usable
            // switcher address.
            field->setText("255.255.255.255");
            EXPECT_EQ(QColor(Qt::red), field->palette().color(QPalette::Text));
            return true;
        });
        d.setAddress(QString::fromStdString(sw.address()));
        d.waitForConnected();
        d.pressClose();
    });
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    EXPECT_TRUE(run.errorBoxes.empty());
}

// ---- Selectors --------------------------------------------------------------------------------

// The need is planes x depth x width x height / 8 for every size the host allows, also past
// 2^31 bits (an 8192 x 8192 document at 16 bits); a need over the 32-bit field leaves it alone.
TEST(ExportSelectors, PrepareLowersTheMaximumDataOnlyWhenSmaller)
{
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    // 2000 x 1000 x 4 x 8 / 8 = 8000000 lowers a limit of 10000000 and leaves one of 5000000. 8192
    // x 8192 x 3 x 16 is 3221225472 bits, past a signed 32-bit value, although the 402653184 bytes
    // fit. 16384 x 16384 x 4 x 2 is 2147483648, one more than the field can hold.
    const struct {
        int width, height, planes, depth;
        int32_t before, after;
    } cases[] = {
        {2000, 1000, 4, 8, 10000000, 8000000},
        {2000, 1000, 4, 8, 5000000, 5000000},
        {8192, 8192, 3, 16, 0x7FFFFFFF, 402653184},
        {8192, 8192, 4, 16, 0x7FFFFFFF, 536870912},
        {16384, 16384, 4, 16, 0x7FFFFFFF, 0x7FFFFFFF},  // 2 GiB
        {32767, 32767, 4, 16, 0x7FFFFFFF, 0x7FFFFFFF},
        {32767, 32767, 4, 16, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.planes) +
                     " at " + std::to_string(c.depth) + " bits from " + std::to_string(c.before));
        DocumentSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        for (int i = 0; i < c.planes; ++i) {
            // Only the depth of a plane is set, since the need follows from the size, the number
            // of planes and the depth; no picture is made for the huge documents.
            spec.composite.push_back(Plane());
            spec.composite.back().depth = c.depth;
        }
        HostDocument doc(spec);
        // Set after the document is built and before the call, so the case's own limit is what the
        // selector finds.
        doc.record()->maxData = c.before;
        intptr_t data = 0;
        EXPECT_EQ(0, Plugin().call(kExportSelectorPrepare, doc.record(), &data));
        EXPECT_EQ(c.after, doc.record()->maxData);
        ASSERT_NE(0, data);
        // Each round ends with finish, which frees the block and clears the data, so the next case
        // starts without one.
        EXPECT_EQ(0, Plugin().call(kExportSelectorFinish, doc.record(), &data));
        EXPECT_EQ(0, data);
    }
}

// Follows the block's address through a chain of selectors. It must be made by whichever selector
// comes first, stay the same until finish, and be made again afterwards.
TEST(ExportSelectors, FinishFreesTheBlockAndContinueMakesANewOne)
{
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    HostDocument doc(MakeRgbDocument(MakePicture(8, 8, false), 8, false, false));
    intptr_t data = 0;
    // The counters outlive a single test, so they are cleared before the first call that is
    // counted.
    resetCounters();
    EXPECT_EQ(0, Plugin().call(kExportSelectorContinue, doc.record(), &data));
    const intptr_t block = data;
    ASSERT_NE(0, block);
    // The block stays bound between calls and is unlocked after each one that keeps it.
    EXPECT_EQ(0, Plugin().call(kExportSelectorContinue, doc.record(), &data));
    EXPECT_EQ(block, data);
    // Two continue calls, two unlocks: the block is unlocked on return each time and not only at
    // the end.
    EXPECT_EQ(2, counters().unlocks);
    EXPECT_EQ(block, counters().lastUnlocked);
    EXPECT_EQ(0, Plugin().call(kExportSelectorFinish, doc.record(), &data));
    EXPECT_EQ(0, data);
    EXPECT_EQ(2, counters().unlocks); // nothing left to unlock
    EXPECT_EQ(0, Plugin().call(kExportSelectorContinue, doc.record(), &data));
    EXPECT_NE(0, data);
    EXPECT_EQ(0, Plugin().call(kExportSelectorFinish, doc.record(), &data));
    // An unknown selector only binds the block.
    EXPECT_EQ(0, Plugin().call(9, doc.record(), &data));
    // Data is bound before the selector's number is looked at, so even the unknown 9 leaves a
    // block that finish has to free.
    EXPECT_NE(0, data);
    EXPECT_EQ(0, Plugin().call(kExportSelectorFinish, doc.record(), &data));
    // None of these selectors opened an export, so no suite of the host was asked for.
    EXPECT_EQ(0, counters().acquires);
}

// Changes one field of the host's handle routines at a time and counts the unlocks. A wrong
// version, fewer routines or a missing first or fourth one keeps the plug-in from unlocking; a
// missing lock routine does not.
TEST(ExportSelectors, TheUnlockRoutineRunsOnlyForCompleteVersionOneServices)
{
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    struct Case {
        const char* name;
        std::function<void(HostHandleProcs&)> change;
        bool unlocks;
    } cases[] = {
        {"complete", [](HostHandleProcs&) {}, true},
        {"version 2", [](HostHandleProcs& p) { p.version = 2; }, false},
        {"seven routines", [](HostHandleProcs& p) { p.numHandleProcs = 7; }, false},
        {"no first routine", [](HostHandleProcs& p) { p.newProc = nullptr; }, false},
        {"no fourth routine", [](HostHandleProcs& p) { p.setSizeProc = nullptr; }, false},
        {"no lock routine", [](HostHandleProcs& p) { p.lockProc = nullptr; }, true},
    };
    for (const Case& c : cases) {
        HostDocument doc(MakeRgbDocument(MakePicture(8, 8, false), 8, false, false));
        // The change must come before the first selector, because that call already decides
        // whether to unlock.
        c.change(*doc.handleProcs());
        resetCounters();
        intptr_t data = 0;
        EXPECT_EQ(0, Plugin().call(kExportSelectorPrepare, doc.record(), &data)) << c.name;
        EXPECT_EQ(c.unlocks ? 1 : 0, counters().unlocks) << c.name;
        Plugin().call(kExportSelectorFinish, doc.record(), &data);
    }
    // No services at all.
    HostDocument doc(MakeRgbDocument(MakePicture(8, 8, false), 8, false, false));
    // Without the table of routines the selector must still return 0.
    doc.record()->handleProcs = nullptr;
    intptr_t data = 0;
    EXPECT_EQ(0, Plugin().call(kExportSelectorPrepare, doc.record(), &data));
    Plugin().call(kExportSelectorFinish, doc.record(), &data);
}

// The call blocks while the notice is open, so the driver is started first and closes the panel
// from inside. The data and the result carry marker values that have to come back unchanged.
TEST(ExportSelectors, AboutShowsTheNoticeAndTouchesNeitherDataNorResult)
{
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    App();
    QString notice;
    DialogDriver d;
    d.add("about", [&](DialogDriver&) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("aboutPanel") && w->isVisible()) {
                if (auto* label = w->findChild<QLabel*>("aboutText"))
                    notice = label->text();
                // Queued, so that the panel closes after this step has returned to the event loop
                // and not in the middle of the driver's work.
                QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
                return true;
            }
        return false;
    });
    d.start();
    // A made-up value and no real block: reading or freeing it would go wrong at once, and the
    // selector has to leave it alone.
    intptr_t data = 0x1234;
    resetCounters();
    EXPECT_EQ(0x5555, Plugin().call(kExportSelectorAbout, AboutRecord(), &data, 0x5555));
    EXPECT_EQ(0x1234, data);
    EXPECT_TRUE(d.failures().isEmpty());
    EXPECT_TRUE(notice.contains("Corvane Design")) << notice.toStdString();
    EXPECT_EQ(0, counters().unlocks);
}

// ---- The host program ---------------------------------------------------------------------------

namespace {

// What a run of the host program left behind. The exit code stays -1 unless the program ended by
// itself, so a crash or a timeout cannot pass for one of its own codes. A repeated key keeps its
// last value, while error boxes are collected one by one.
struct HostOutput {
    int exitCode = -1;
    std::map<std::string, std::string> values;
    std::vector<std::string> errorBoxes;
    std::string all;
    std::string errors; // stderr
};

// With `configDir` the settings go there (else into a folder of the run's own); `extraEnv` adds to
// the program's environment.
HostOutput RunHostProgram(const QStringList& args, const QString& apiLibrary, const QString& configDir = QString(),
                          const std::map<QString, QString>& extraEnv = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the dialogs run on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Without a library named, the plug-in looks where the build put it.
    if (apiLibrary.isEmpty())
        env.remove("IXOR_API_BUNDLE");
    else
        env.insert("IXOR_API_BUNDLE", apiLibrary);
    // Declared outside the condition so that the folder lives until the program has ended. It
    // keeps the run away from the settings of the user who runs the tests.
    QTemporaryDir config;
    env.insert("XDG_CONFIG_HOME", configDir.isEmpty() ? config.path() : configDir);
    // Comes last, so a caller's value replaces one set above under the same name.
    for (const auto& [name, value] : extraEnv)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.start(IXOR_EXPORT_HOST_PROGRAM, args);
    HostOutput out;
    // After a minute the program is killed and waited for. What it wrote to stderr is kept for the
    // failure message, while the values stay empty and the exit code stays -1.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        out.errors = p.readAllStandardError().toStdString();
        return out;
    }
    out.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    out.all = p.readAllStandardOutput().toStdString();
    out.errors = p.readAllStandardError().toStdString();
    for (const QString& line : QString::fromStdString(out.all).split('\n', Qt::SkipEmptyParts)) {
        // Splits at the first equals sign, so a value may hold further ones. Lines without a sign
        // are passed over here and can still be read in the full text.
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const std::string key = line.left(eq).toStdString(), value = line.mid(eq + 1).toStdString();
        if (key == "errorbox")
            out.errorBoxes.push_back(value);
        else
            out.values[key] = value;
    }
    return out;
}

} // namespace

TEST(ExportHostProgram, WithoutAHostApplicationThePluginMakesItsOwn)
{
    LoopbackSwitcher sw(PalTopology());
    ASSERT_TRUE(sw.ok());
    const HostOutput out = RunHostProgram({"--no-app", "--address", QString::fromStdString(sw.address()), "--export",
                                           "--slot", "2", "--name", "plain", "--size", "720x576"},
                                          IXOR_API_MODULE);
    // Asserted before the values are read: at() throws on a missing key, and the exit code with
    // the whole output says more about what went wrong.
    ASSERT_EQ(0, out.exitCode) << out.all;
    EXPECT_EQ("1", out.values.at("app.createdByPlugin")) << out.all;
    // The address reached the settings of the plug-in's own application before it started.
    EXPECT_EQ(sw.address(), out.values.at("address.atOpen")) << out.all;
    EXPECT_EQ("stored", out.values.at("export")) << out.all;
    EXPECT_EQ("0", out.values.at("start.result")) << out.all;
    EXPECT_EQ("null", out.values.at("data")) << out.all;
    EXPECT_EQ("1", out.values.at("driver.finished")) << out.all;
    EXPECT_EQ(0u, out.values.count("failure")) << out.all;
    // Both numbers are compared as printed; the check is that they agree, not how many suites were
    // used.
    EXPECT_EQ(out.values.at("suites.acquired"), out.values.at("suites.released"));
    sim::StoredItem item;
    ASSERT_TRUE(StoredStill(sw, 2, item));
    EXPECT_EQ("plain", item.name);
}

// The document name as typed reaches the switcher: the host hands it in MacRoman as the editor
// does, and a character MacRoman lacks arrives as "?", named by the host.
TEST(ExportHostProgram, TheDocumentNameArrivesAsTyped)
{
    LoopbackSwitcher sw(PalTopology());
    ASSERT_TRUE(sw.ok());
    // The arguments go to the host as UTF-8 whatever this process's locale is.
    QTextCodec* locale = QTextCodec::codecForLocale();
    // QProcess encodes its arguments with the locale's codec, which may lack these letters. The
    // setting holds for the whole process, so the old codec is kept for putting back.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    auto run = [&](const char* name, const char* slot) {
        return RunHostProgram({"--address", QString::fromStdString(sw.address()), "--export", "--slot", slot,
                               "--name", QString::fromUtf8(name), "--size", "720x576"},
                              IXOR_API_MODULE);
    };
    // The literal is split after \x9C because a hex escape takes in each hex digit that follows,
    // and the b and e of the next letters are such digits.
    const HostOutput typed = run("\xC3\x9C" "ber caf\xC3\xA9.png", "1");          // Über café.png
    const HostOutput lacking = run("\xE6\x9D\xB1\xE4\xBA\xAC caf\xC3\xA9.psd", "2"); // 東京 café.psd
    // Put back before the first assertion, since a failing one leaves the test at once and later
    // tests would run with the changed codec.
    QTextCodec::setCodecForLocale(locale);

    ASSERT_EQ(0, typed.exitCode) << typed.all << typed.errors;
    EXPECT_EQ(0u, typed.values.count("name.lacking")) << typed.all;
    sim::StoredItem item;
    ASSERT_TRUE(StoredStill(sw, 1, item));
    EXPECT_EQ("\xC3\x9C" "ber caf\xC3\xA9", item.name);

    ASSERT_EQ(0, lacking.exitCode) << lacking.all << lacking.errors;
    // Each character without a code is listed on its own, in the order of the name, and each
    // becomes one question mark.
    EXPECT_EQ("U+6771 U+4EAC", lacking.values.at("name.lacking")) << lacking.all;
    EXPECT_NE(std::string::npos,
              lacking.errors.find("MacRoman has no code for U+6771 U+4EAC in the document name: handed as \"?? caf\xC3\xA9.psd\""))
        << lacking.errors;
    ASSERT_TRUE(StoredStill(sw, 2, item));
    EXPECT_EQ("?? caf\xC3\xA9", item.name);
}

namespace {

// A name as the user types it, the bytes the record must hold, and the characters that had to be
// replaced, in order. An empty last list means that nothing was lost.
struct NameCase {
    const char* name;
    std::string typed;   // UTF-8
    std::string handed;  // MacRoman
    std::vector<char32_t> lacking;
};

std::ostream& operator<<(std::ostream& o, const NameCase& c) { return o << c.name; }

class DocumentNames : public ::testing::TestWithParam<NameCase> {};

} // namespace

// The record's name is MacRoman, one byte a character and at most 255 of them.
TEST_P(DocumentNames, AreHandedInMacRoman)
{
    const NameCase& c = GetParam();
    DocumentSpec spec = MakeRgbDocument(MakePicture(4, 4, false), 8, false, false);
    spec.fileName = c.typed;
    HostDocument doc(spec);
    const uint8_t* record = doc.record()->filename;
    // The record's name is a length byte followed by the characters, so the string is built from
    // the count and not up to a zero.
    EXPECT_EQ(c.handed, std::string(reinterpret_cast<const char*>(record + 1), record[0]));
    EXPECT_EQ(c.lacking, doc.nameLacking());
}

// Covers composed and combined letters, symbols, and characters without a code. The one outside
// the basic plane takes four bytes in UTF-8 and still gives a single "?", and a stray byte that is
// no UTF-8 is listed as U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentNames,
    ::testing::Values(NameCase{"Ascii", "logo.final.psd", "logo.final.psd", {}},
                      NameCase{"Accents", "\xC3\x9C" "ber caf\xC3\xA9.png", "\x86" "ber caf\x8E.png", {}},
                      // U and a combining diaeresis: the one letter MacRoman has.
                      NameCase{"Decomposed", "U\xCC\x88" "ber.psd", "\x86" "ber.psd", {}},
                      NameCase{"Symbols", "\xE2\x82\xAC 5 \xE2\x80\x93 \xCF\x80.psd", "\xDB 5 \xD0 \xB9.psd", {}},
                      NameCase{"Kanji", "\xE6\x9D\xB1\xE4\xBA\xAC.psd", "??.psd", {0x6771, 0x4EAC}},
                      NameCase{"OutsideTheBasicPlane", "a\xF0\x9F\x98\x80" "b", "a?b", {0x1F600}},
                      NameCase{"NoUtf8", "caf\xE9.psd", "caf?.psd", {0xFFFD}},
                      NameCase{"Long", [] {
                                   // 300 letters of two bytes each are 600 bytes of UTF-8 but 300
                                   // of MacRoman. The cut at 255 therefore has to be made after
                                   // the conversion; cutting the UTF-8 would leave 127 letters.
                                   std::string s;
                                   for (int i = 0; i < 300; ++i) s += "\xC3\xA9";
                                   return s;
                               }(),
                               std::string(255, '\x8E'), {}}),
    [](const ::testing::TestParamInfo<NameCase>& i) { return std::string(i.param.name); });

TEST(ExportHostProgram, MissingApiLibraryShowsCorruptInstallationAndStartFails)
{
    // A folder that exists but is empty, so the path handed to the plug-in names a library that is
    // not there.
    QTemporaryDir empty;
    const HostOutput out = RunHostProgram({"--address", "127.0.0.254"}, empty.filePath("libVynSwitcherAPI.so"));
    ASSERT_EQ(1, out.exitCode) << out.all;
    EXPECT_EQ("1", out.values.at("start.result")) << out.all;
    EXPECT_EQ("null", out.values.at("data")) << out.all;
    ASSERT_EQ(1u, out.errorBoxes.size()) << out.all;
    EXPECT_EQ("Corrupt Installation Detected|Your Vovuvazar installation is missing some components, please try "
              "re-installing the Corvane IXOR Software.",
              out.errorBoxes[0]);
    // After a failed start the host must not go on to the continue selector, so its result is not
    // printed.
    EXPECT_EQ(0u, out.values.count("continue.result"));
}

// The empty library name takes the variable out of the program's environment, so the plug-in has
// to find the library where the build put it.
TEST(ExportHostProgram, StoresTheAddressFirstAndFindsTheLibraryInTheBuild)
{
    LoopbackSwitcher sw(PalTopology());
    ASSERT_TRUE(sw.ok());
    const HostOutput out = RunHostProgram(
        {"--address", QString::fromStdString(sw.address()), "--export", "--slot", "1", "--size", "720x576"}, QString());
    ASSERT_EQ(0, out.exitCode) << out.all;
    EXPECT_EQ(sw.address(), out.values.at("address.atOpen")) << out.all;
    EXPECT_EQ("stored", out.values.at("export")) << out.all;
    EXPECT_TRUE(out.errorBoxes.empty()) << out.all;
    sim::StoredItem item;
    ASSERT_TRUE(StoredStill(sw, 1, item));
    // Neither a name nor a document was given, so this is the host's own default.
    EXPECT_EQ("test", item.name);
    // Nothing stored and no address given: the host refuses rather than let the plug-in try its
    // built-in address.
    EXPECT_EQ(2, RunHostProgram({"--export"}, QString()).exitCode);
}

// Documents the plug-in refuses: the box is dismissed, the dialog closed, the exit code says so.
TEST(ExportHostProgram, AFailedExportDismissesItsBoxEndsAndExitsNonZero)
{
    LoopbackSwitcher sw(PalTopology());
    ASSERT_TRUE(sw.ok());
    // The host's names for four documents the read refuses. All four use the same switcher, whose
    // slot 0 must still be empty at the end.
    for (const char* kind : {"grey", "depth32", "badbounds", "twoalpha"}) {
        const HostOutput out = RunHostProgram(
            {"--address", QString::fromStdString(sw.address()), "--export", "--document", kind, "--size", "720x576"},
            QString());
        // Exit code 1 stands for an export that was tried and failed; options that cannot be used
        // end with 2.
        EXPECT_EQ(1, out.exitCode) << kind << "\n" << out.all;
        ASSERT_EQ(1u, out.values.count("export")) << kind << "\n" << out.all;
        EXPECT_EQ("failed", out.values.at("export")) << kind;
        EXPECT_EQ(1u, out.errorBoxes.size()) << kind << "\n" << out.all;
        EXPECT_EQ("1", out.values.at("driver.finished")) << kind;
        // The refusal is an outcome the driver expects, so none of its own steps may be reported
        // as failed.
        EXPECT_EQ(0u, out.values.count("failure")) << kind << "\n" << out.all;
    }
    sim::StoredItem item;
    EXPECT_FALSE(sim::FindSimStoredItem(sw.sim(), sim::ItemKey(0, 0, 0), item));
}

// Option values the host cannot use are named with exit code 2 and nothing reaches the switcher
// or the settings; a slot or mode row past what the switcher offers is known once connected, and
// is refused there before the export. The pool stays as it was.
TEST(ExportHostProgram, OptionsItCannotUseAreNamedAndNothingIsSentOrStored)
{
    LoopbackSwitcher sw(PalTopology()); // 8 still slots, 2 media players
    ASSERT_TRUE(sw.ok());
    const QString at = QString::fromStdString(sw.address());
    // afterConnecting separates values that are wrong in themselves from values that are wrong
    // only for this switcher. The latter need a connection first, so only the former can demand
    // that not one datagram was sent.
    const struct {
        const char* name;
        QStringList args;
        QString message;
        bool afterConnecting;
    } cases[] = {
        {"slot not a number", {"--slot", "abc"}, "slot abc is not a slot number", false},
        {"slot negative", {"--slot", "-1"}, "slot -1 is not a slot number", false},
        {"slot with a sign", {"--slot", "+2"}, "slot +2 is not a slot number", false},
        {"slot one past the switcher's", {"--slot", "8"}, "slot 8 is not one of the switcher's 8 still slots (0 to 7)", true},
        {"slot far past the switcher's", {"--slot", "99"}, "slot 99 is not one of the switcher's 8 still slots (0 to 7)", true},
        {"mode past the dialog's rows", {"--mode", "5"}, "mode 5 is not a row of the dialog", false},
        {"mode not a number", {"--mode", "x"}, "mode x is not a row of the dialog", false},
        {"mode of a player the switcher lacks", {"--mode", "3"},
         "mode 3 is not one the switcher offers: it has 2 media players (modes 0 to 2)", true},
        {"document unknown", {"--document", "foo"}, "document foo is not one the host builds", false},
        {"size with text after it", {"--size", "10x10junk"}, "size 10x10junk is not WxH", false},
        {"size without a height", {"--size", "720x"}, "size 720x is not WxH", false},
        {"size with a zero side", {"--size", "0x576"}, "size 0x576 is not WxH", false},
        {"port not a number", {"--address", at + ":abc"},
         at + ":abc is not a valid address: the port must be a number from 1 to 65535", false},
        {"IPv6 address", {"--address", "[::1]:9910"}, "[::1]:9910 is not a valid address: the switcher takes an IPv4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = {"--export"};
        // A case about the address brings its own, and adding the good one as well would leave it
        // open which of the two the host uses.
        if (!c.args.contains("--address"))
            args << "--address" << at;
        args << c.args;
        // The switcher is shared by all the cases, so what an earlier one sent is dropped before
        // the counts below are taken.
        sw.sim().ClearRecording();
        // A new folder for each case: if it is still empty afterwards, the host stored no
        // settings.
        QTemporaryDir config;
        const HostOutput out = RunHostProgram(args, IXOR_API_MODULE, config.path());
        EXPECT_EQ(2, out.exitCode) << out.all << out.errors;
        EXPECT_NE(std::string::npos, out.errors.find(("ixor-sim-exporthost: " + c.message).toStdString())) << out.errors;
        EXPECT_EQ(0u, sw.sim().atomCount(Code("LOCK"))) << out.all;
        EXPECT_EQ(0u, sw.sim().atomCount(Code("FTSD"))) << out.all;
        if (c.afterConnecting) {
            EXPECT_EQ("refused", out.values.count("export") ? out.values.at("export") : "") << out.all;
            // No read of the document took place, so the refusal came before the export was
            // started.
            EXPECT_EQ("0", out.values.count("reads") ? out.values.at("reads") : "") << out.all;
            EXPECT_TRUE(out.errorBoxes.empty()) << out.all;
        } else {
            // Refused before the plug-in loads: no datagram, no settings, no cells.
            EXPECT_TRUE(sw.sim().datagrams().empty());
            EXPECT_TRUE(QDir(config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
            EXPECT_EQ("", out.all);
        }
    }
    // Checked once after the last case, for each of the eight slots, so a still stored by any of
    // the runs would show up.
    for (uint32_t slot = 0; slot < 8; ++slot) {
        sim::StoredItem item;
        EXPECT_FALSE(sim::FindSimStoredItem(sw.sim(), sim::ItemKey(0, 0, slot), item)) << "slot " << slot;
    }
}

// Closing the dialog while its connect attempts are inside the library (nothing answers at the
// addresses, so each runs on to the library's limit): the plug-in returns to the editor only once
// every attempt has ended, the one a newer address replaced too (each has written its "No response
// from switcher." line by then), and the editor's process then ends at once through its exit
// handlers, with nothing of the plug-in left running into them: no sanitizer report, no hang. Also
// with every thread starting late, as on a loaded machine.
struct CloseCase {
    // attempts is the number of connect attempts the host is told to have running when it closes
    // the dialog; slowThreadStarts adds the preload that delays each new thread.
    const char* name;
    int attempts;
    bool slowThreadStarts;
};

std::ostream& operator<<(std::ostream& o, const CloseCase& c) { return o << c.name; }

class ExportHostProgramClose : public ::testing::TestWithParam<CloseCase> {};

// Uses the program's stderr as a timeline: the host writes a line when the plug-in has returned,
// and the text is split there. Lines of connect attempts must be in the first part and none in the
// second.
TEST_P(ExportHostProgramClose, WaitsForEveryConnectAttemptAndTheEditorThenExitsCleanly)
{
    const CloseCase c = GetParam();
    std::map<QString, QString> env;
    if (c.slowThreadStarts) {
        env["LD_PRELOAD"] = IXOR_SLOW_THREAD_STARTS;
        // Options already set for the sanitizer are kept and the new one is added after a colon;
        // replacing them would change how the rest of the run is checked.
        const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = (asan.isEmpty() ? QString() : asan + ":") + "verify_asan_link_order=0";
    }
    const HostOutput out = RunHostProgram({"--silent", QString::number(c.attempts), "--exit"}, IXOR_API_MODULE, QString(), env);
    EXPECT_EQ(0, out.exitCode) << out.all << out.errors;
    const std::string returned = "ixor-sim-exporthost: the plug-in returned";
    const size_t at = out.errors.find(returned);
    ASSERT_NE(std::string::npos, at) << out.errors;
    const std::string before = out.errors.substr(0, at), after = out.errors.substr(at + returned.size());
    int ended = 0;
    // Counts the occurrences by searching on from one place past the last hit. The number must
    // equal the attempts exactly, so a replaced attempt that was not waited for is missed here.
    for (size_t i = before.find("No response from switcher."); i != std::string::npos;
         i = before.find("No response from switcher.", i + 1))
        ++ended;
    EXPECT_EQ(c.attempts, ended) << out.errors;
    EXPECT_EQ(std::string::npos, after.find("No response")) << out.errors;
    // The reports of the sanitizers go to stderr and need not change the exit code in each setup,
    // so their texts are searched for as well.
    EXPECT_EQ(std::string::npos, out.errors.find("Sanitizer")) << out.errors;
    EXPECT_EQ(std::string::npos, out.errors.find("runtime error")) << out.errors;
    EXPECT_EQ("1", out.values.count("driver.finished") ? out.values.at("driver.finished") : "") << out.all;
    EXPECT_EQ(0u, out.values.count("failure")) << out.all;
}

// One attempt, then a second that replaces the first, then the same with late threads, where an
// attempt may not have begun its work when the dialog closes.
INSTANTIATE_TEST_SUITE_P(Connecting, ExportHostProgramClose,
                         ::testing::Values(CloseCase{"oneAttempt", 1, false}, CloseCase{"aReplacedAttempt", 2, false},
                                           CloseCase{"aReplacedAttemptWithThreadsStartingLate", 2, true}),
                         [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

// The switcher's transfer thread is still inside the plug-in's transfer-end callback (a preload
// holds it there) when the stored still closes the dialog: the plug-in waits for that thread to
// leave before it lets go of the transfer, so the transfer ends on the closing thread before the
// plug-in returns, and no plug-in code runs on the library's thread afterwards.
TEST(ExportHostProgramCallbackAtClose, IsWaitedForAndTheTransferEndsOnTheClosingThread)
{
    // Runs one export with a preload that holds the library's thread inside the plug-in's
    // callback, and reads from the preload's messages on stderr which thread did what and whether
    // that was before the plug-in returned.
    LoopbackSwitcher sw(PalTopology());
    ASSERT_TRUE(sw.ok());
    std::map<QString, QString> env;
    env["LD_PRELOAD"] = IXOR_CALLBACK_HOLD;
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = (asan.isEmpty() ? QString() : asan + ":") + "verify_asan_link_order=0";
    // The preload is told the plug-in and the library by path. The 20000 bounds the hold, so that
    // a run in which nothing lets the thread go still ends and says so.
    env["IXOR_CALLBACK_HOLD_PLUGIN"] = IXOR_EXPORT_PLUGIN;
    env["IXOR_CALLBACK_HOLD_LIBRARY"] = IXOR_API_MODULE;
    env["IXOR_CALLBACK_HOLD_MS"] = "20000";
    const HostOutput out = RunHostProgram(
        {"--address", QString::fromStdString(sw.address()), "--export", "--size", "720x576"}, IXOR_API_MODULE, QString(),
        env);
    EXPECT_EQ(0, out.exitCode) << out.all << out.errors;
    EXPECT_EQ("stored", out.values.count("export") ? out.values.at("export") : "") << out.all;
    const std::string returned = "ixor-sim-exporthost: the plug-in returned";
    const size_t at = out.errors.find(returned);
    ASSERT_NE(std::string::npos, at) << out.errors;
    const std::string before = out.errors.substr(0, at), after = out.errors.substr(at);
    // The case happened: a library thread was inside the plug-in when the host closed it.
    ASSERT_NE(std::string::npos, before.find("ixor-callback-hold: a library thread is held inside the plug-in"))
        << out.errors;
    EXPECT_NE(std::string::npos, before.find("ixor-callback-hold: the closing thread waits: the held thread goes on"))
        << out.errors;
    EXPECT_EQ(std::string::npos, out.errors.find("tears down while a library thread is inside")) << out.errors;
    EXPECT_EQ(std::string::npos, out.errors.find("nothing let the held thread go on")) << out.errors;
    EXPECT_EQ(std::string::npos, out.errors.find("destroyed a lock on a library thread")) << out.errors;
    // Searched for only in the part before the return: the transfer must be gone by then, and on
    // the closing thread. The check after it wants silence from the preload once the plug-in has
    // returned.
    EXPECT_NE(std::string::npos, before.find("destroyed a lock on the closing thread")) << out.errors;
    EXPECT_EQ(std::string::npos, after.find("ixor-callback-hold")) << out.errors;
    EXPECT_EQ(std::string::npos, out.errors.find("Sanitizer")) << out.errors;
    EXPECT_EQ(std::string::npos, out.errors.find("runtime error")) << out.errors;
    EXPECT_TRUE(out.errorBoxes.empty()) << out.all;
    sim::StoredItem item;
    EXPECT_TRUE(StoredStill(sw, 0, item));
}

// The README's route word for word, inside a private network namespace where the built-in
// address 192.168.10.240 is a local trap: the still lands and the trap hears nothing.
TEST(ExportReadmeRoute, ExportsAsWrittenAndNothingGoesToTheBuiltInAddress)
{
    // The test runs itself a second time. The outer process, without the variable, starts the same
    // program in a private network namespace and judges its result; the inner one finds the
    // variable set and does the export.
    if (qgetenv("IXOR_EXPORT_PRIVATE_NET") != "1") {
        // A machine may refuse unprivileged user namespaces by design (unshare says "unshare
        // failed" and exits 1): then the case cannot run. unshare failing otherwise fails it.
        const outsidetool::Result probe = outsidetool::run("unshare", {"-rn", "true"}, outsidetool::within(30000));
        // Only this combination of exit code and text skips the test. Another failure of the tool
        // falls through to the assertion below.
        if (probe.end == outsidetool::Result::End::Exited && probe.exitCode == 1 && probe.err.contains("unshare failed"))
            GTEST_SKIP() << "no private network namespace here: " << probe.why;
        ASSERT_TRUE(probe) << probe.why;
        // Much longer than the probe's limit, since the inner process has a whole run of the host
        // program to wait for.
        outsidetool::Options o = outsidetool::within(300000);
        o.environment = QProcessEnvironment::systemEnvironment();
        // Without this the inner process would take the outer branch again and start yet another
        // one.
        o.environment.insert("IXOR_EXPORT_PRIVATE_NET", "1");
        o.mergedOutput = true;
        // The link is resolved here, in this process. Handed on as it is, /proc/self/exe would
        // mean whichever program opens it, which is no longer the test.
        const outsidetool::Result inner =
            outsidetool::run("unshare", {"-rn", QFile::symLinkTarget("/proc/self/exe"),
                                         "--gtest_filter=ExportReadmeRoute.ExportsAsWrittenAndNothingGoesToTheBuiltInAddress"},
                             o);
        EXPECT_TRUE(inner) << inner.why;
        // The exit code is not enough: a run in which the test was skipped or the filter matched
        // nothing also ends with 0, but does not report one passed test.
        EXPECT_TRUE(inner.out.contains("[  PASSED  ] 1 test")) << inner.out.toStdString();
        return;
    }
    // Inside the namespace: loopback up, the built-in address on it.
    const QString ip = QStandardPaths::findExecutable("ip", {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    ASSERT_FALSE(ip.isEmpty());
    ASSERT_TRUE(outsidetool::ran(outsidetool::run(ip, {"link", "set", "lo", "up"}, outsidetool::within(10000))));
    ASSERT_TRUE(
        outsidetool::ran(outsidetool::run(ip, {"addr", "add", "192.168.10.240/32", "dev", "lo"}, outsidetool::within(10000))));
    // Non-blocking, so that the loop at the end stops when the queue is empty and does not wait
    // for a datagram that should not come.
    const int trap = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(trap, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(9910);
    at.sin_addr.s_addr = htonl(0xC0A80AF0); // 192.168.10.240
    ASSERT_EQ(0, bind(trap, reinterpret_cast<sockaddr*>(&at), sizeof at));

    sim::Topology t = ExportTopology();
    sim::SimSwitcher switcher(t);
    sim::InstallRootAnswers(switcher);
    sim::SimAllAnswers answers(switcher, t);
    // The command line below gives an address without a port, so the switcher has to listen on
    // 9910. The trap uses the same port on its own address, and the two do not collide.
    ASSERT_TRUE(switcher.Start(9910, "127.0.0.2"));
    const HostOutput out = RunHostProgram({"--address", "127.0.0.2", "--export"}, QString());
    EXPECT_EQ(0, out.exitCode) << out.all;
    EXPECT_EQ(1u, out.values.count("export")) << out.all;
    EXPECT_EQ("stored", out.values.count("export") ? out.values.at("export") : "") << out.all;
    sim::StoredItem item;
    EXPECT_TRUE(testsupport::waitUntil([&] { return sim::FindSimStoredItem(switcher, sim::ItemKey(0, 0, 0), item); }, 5000));
    EXPECT_EQ("test", item.name);
    char buf[2048];
    int heard = 0;
    // Read after the host program has ended, when whatever it sent to the trap is already waiting
    // in the socket.
    while (recv(trap, buf, sizeof buf, 0) > 0)
        ++heard;
    EXPECT_EQ(0, heard) << "datagrams sent to the built-in address";
    close(trap);
    switcher.Stop();
}

// ---- Upload failures on the switcher's side -----------------------------------------------------

// The switcher ends the transfer without a still: failed (error 5) or cancelled (error 6).
struct RefusalCase {
    const char* name;
    uint8_t error;
    const char* message;
};

std::ostream& operator<<(std::ostream& o, const RefusalCase& c) { return o << c.name; }

class ExportRefusedTransfers : public ::testing::TestWithParam<RefusalCase> {};

// Replaces the switcher's answer to the transfer request with a refusal that the test sends
// itself. A media player was chosen, and still none may be set, because no still was stored.
TEST_P(ExportRefusedTransfers, ShowTheirBoxAndReturnToConnectedWithoutAPlayer)
{
    const RefusalCase c = GetParam();
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    // The refusal is held back until the dialog shows the upload, so a quick answer cannot hide it.
    std::mutex pendingMutex;
    // Filled by the switcher's handler and emptied by a step of the driver, which need not run on
    // the same thread, hence the mutex.
    std::vector<sim::Bytes> pending;
    LoopbackSwitcher sw(PalTopology());
    ASSERT_TRUE(sw.ok());
    SeedSettings(sw.address());
    sw.sim().SetHandler(Code("FTSD"), [&](sim::SimSwitcher&, const sim::RecordedAtom& a) {
        // The answer repeats the 16 bits at offset 8 of the request, so that it belongs to the
        // same transfer, and carries the error code at offset 10.
        sim::Bytes refusal = sim::MakeAtom("FTDE", 12);
        sim::ByteWriter(refusal).u16(8, sim::Get16(a.bytes, 8)).u8(10, c.error);
        std::lock_guard<std::mutex> lock(pendingMutex);
        pending.push_back(refusal);
    });
    bool connectedAgain = false;
    const SelectorRun run = RunSelectors(MakeRgbDocument(MakePicture(720, 576, false), 8, false, false), [&](DialogDriver& d) {
        ExportSteps(d, 2, 1, false);
        d.add("uploading", [&](DialogDriver& dd) {
            // A dialog that still counts as connected has not changed to its uploading state yet,
            // so the step tries again and the refusal waits.
            if (dd.connectedState())
                return false;
            std::lock_guard<std::mutex> lock(pendingMutex);
            if (pending.empty())
                return false;
            sw.sim().SendAtoms(pending);
            pending.clear();
            return true;
        });
        d.waitForErrorBoxes(1, 20000);
        d.add("connected again", [&](DialogDriver& dd) { return connectedAgain = dd.connectedState(); }, 20000);
        d.pressClose();
    });
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    EXPECT_TRUE(connectedAgain);
    ASSERT_EQ(1u, run.errorBoxes.size());
    EXPECT_EQ("Error", run.errorBoxes[0].first.toStdString());
    EXPECT_EQ(c.message, run.errorBoxes[0].second.toStdString());
    EXPECT_TRUE(sw.sim().atoms(Code("MPSS")).empty());
    // The lock was given back.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // The lock goes back with a LOCK atom whose byte at 10 is 0. It may arrive after the
        // dialog has closed, so the recording is searched again until it is there.
        for (const auto& a : sw.sim().atoms(Code("LOCK")))
            if (sim::Get8(a.bytes, 10) == 0)
                return true;
        return false;
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Switcher, ExportRefusedTransfers,
    ::testing::Values(RefusalCase{"failed", 5, "The transfer to the switcher failed. The still was not stored."},
                      RefusalCase{"cancelled", 6, "The switcher cancelled the transfer. The still was not stored."}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

namespace {

// Records every time a widget becomes enabled.
class EnableWatch : public QObject {
public:
    // The filter sits on the one widget. Qt drops it when either object goes, so the watch may
    // outlive the dialog, and its count can be read after the run.
    explicit EnableWatch(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    int enabledCount = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The event comes for switching off as well as for switching on, so the new state is
        // looked at too.
        if (o == m_widget && e->type() == QEvent::EnabledChange && m_widget->isEnabled())
            ++enabledCount;
        // False passes the event on; the widget behaves as if it were not watched.
        return false;
    }

private:
    QWidget* m_widget;
};

} // namespace

// The switcher is killed during an upload, while the lock request or the transfer's go-ahead is
// outstanding: the failure box says the connection was lost, and the dialog goes to its
// disconnected state without passing through connected.
class ExportLostSwitcher : public ::testing::TestWithParam<const char*> {};

// The parameter says which request is left unanswered. The upload is then known to hang at that
// point when the switcher goes away, and the same message and the same end state are expected in
// both cases.
TEST_P(ExportLostSwitcher, DuringAnUploadShowsTheFailureBoxAndNoCommunication)
{
    const std::string held = GetParam();
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    LoopbackSwitcher sw(ExportTopology());
    ASSERT_TRUE(sw.ok());
    SeedSettings(sw.address());
    std::atomic<bool> reached{false};
    // The handler takes the place of the answer and only notes that the request came, so the
    // upload cannot go on by itself. The flag is atomic because the driver's step reads it.
    sw.sim().SetHandler(Code(held == "lock" ? "PLCK" : "FTSD"),
                        [&](sim::SimSwitcher&, const sim::RecordedAtom&) { reached = true; });
    std::unique_ptr<EnableWatch> watch;
    bool disconnectedState = false;
    const SelectorRun run = RunSelectors(MakeRgbDocument(MakePicture(1920, 1080, false), 8, false, false), [&](DialogDriver& d) {
        ExportSteps(d, 0, 0, false);
        d.add("switcher killed during the upload", [&](DialogDriver& dd) {
            if (!reached)
                return false;
            sw.stop();
            // Put in place in the same step that stops the switcher, before the dialog can act on
            // the loss. The button is off during the upload, so a passing connected state would
            // show as one count.
            watch = std::make_unique<EnableWatch>(dd.control<QPushButton>("exportButton"));
            return true;
        });
        d.waitForErrorBoxes(1, 30000);
        d.add("disconnected", [&](DialogDriver& dd) {
            auto* spinner = dd.control<QProgressBar>("exportProgressIndicator");
            // Title, button and spinner have to agree at the same moment; one of them alone could
            // still belong to the state before.
            return disconnectedState = dd.panel()->windowTitle() == QLatin1String("No Communication") &&
                                       !dd.control<QPushButton>("exportButton")->isEnabled() && spinner->isHidden();
        }, 20000);
        d.pressClose();
    });
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    EXPECT_TRUE(disconnectedState);
    ASSERT_EQ(1u, run.errorBoxes.size());
    EXPECT_EQ("Error", run.errorBoxes[0].first.toStdString());
    EXPECT_EQ("The connection to the switcher was lost during the export. The still was not stored.",
              run.errorBoxes[0].second.toStdString());
    // Null when the step that stops the switcher did not run; the count could not be read then.
    ASSERT_TRUE(watch);
    EXPECT_EQ(0, watch->enabledCount); // Export was never offered again while the switcher was gone
    EXPECT_EQ(0, run.start);
}

INSTANTIATE_TEST_SUITE_P(Upload, ExportLostSwitcher, ::testing::Values("lock", "transfer"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

TEST(ExportUploadFailures, ALockThatNeverComesIsWithdrawnAfterTheTimeLimit)
{
    ASSERT_TRUE(Plugin().ok()) << Plugin().error();
    LoopbackSwitcher sw(PalTopology());
    ASSERT_TRUE(sw.ok());
    SeedSettings(sw.address());
    // An empty handler: the lock request is received and left without an answer.
    sw.sim().SetHandler(Code("PLCK"), [](sim::SimSwitcher&, const sim::RecordedAtom&) {});
    // Shortens the wait for this run to two seconds, well within the ten that the driver allows
    // for the box.
    setenv("IXOR_TRANSFER_TIMEOUT_MS", "2000", 1);
    bool connectedAgain = false;
    const SelectorRun run = RunSelectors(MakeRgbDocument(MakePicture(720, 576, false), 8, false, false), [&](DialogDriver& d) {
        ExportSteps(d, 2, 0, false);
        d.waitForErrorBoxes(1, 10000);
        d.add("connected again", [&](DialogDriver& dd) { return connectedAgain = dd.connectedState(); });
        d.pressClose();
    });
    // Taken back before the checks, so that later tests in this process run with the usual limit
    // whatever fails here.
    unsetenv("IXOR_TRANSFER_TIMEOUT_MS");
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(", ").toStdString();
    EXPECT_TRUE(connectedAgain);
    ASSERT_EQ(1u, run.errorBoxes.size());
    EXPECT_EQ("An error occured during export.", run.errorBoxes[0].second.toStdString());
    // The lock was not granted, so no transfer may have been started, and slot 2 stays empty.
    EXPECT_TRUE(sw.sim().atoms(Code("FTSD")).empty());
    sim::StoredItem item;
    EXPECT_FALSE(sim::FindSimStoredItem(sw.sim(), sim::ItemKey(0, 0, 2), item));
}
