// The Live Stream, Capture Still and Record palettes against the simulated switcher (the real
// library loaded at run time) and the catalogue fixtures palette.xml and palette-user.xml: what
// the operator's choices put on the wire and in which order, how reports from the switcher
// reselect the boxes without sending anything back, the quality translations, the masked key,
// the still capture pages and the recorder's disks, buttons and warnings. Offscreen platform; a
// picture of each palette is kept beside the test.
#include "CatalogueAtoms.h"
#include "ColourPalette.h"
#include "COMPtr.h"
#include "FerryLinkModel.h"
#include "InitialState.h"
#include "PaintedTexts.h"
#include "PopupAnswers.h"
#include "RecordingTestSupport.h"
#include "RecordStreamAnswers.h"
#include "RecordStreamIndicators.h"
#include "RecordStreamMenus.h"
#include "RecordStreamMonitors.h"
#include "SavedPicture.h"
#include "ScrollContainers.h"
#include "Settings.h"
#include "SidebarButtons.h"
#include "SidebarLabels.h"
#include "SidebarModelItems.h"
#include "SidebarWidgetRecordAV.h"
#include "SidebarWidgetStillCapture.h"
#include "SidebarWidgetStreamRTMP.h"
#include "SimSession.h"
#include "StreamingSettings.h"
#include "TestFolder.h"
#include "TimerFlipFlop.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMediaAPI.h"
#include "VynSwitcherRecordingAPI.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QLabel>
#include <QProcess>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <mutex>

extern "C" const char* __tsan_default_suppressions() { return "race:libQt5Core.so\n"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using testsupport::waitUntil;

namespace {

QApplication& app() { return recordingApp("ixor-recording-palette-tests"); }

std::string fixture(const char* name) { return std::string(IXOR_TEST_DATA_DIR) + "/streaming/" + name; }

void keepPicture(QWidget& w, const char* name)
{
    const testsupport::TestFolder shots;
    EXPECT_TRUE(testsupport::savedPicture(w.grab().toImage(), shots.filePath(QString::fromUtf8(name) + ".png")));
}

CFStringRef cf(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

// The stream setup messages the switcher received, in order, as short texts.
std::vector<std::string> setupWire(const sim::SimSwitcher& s)
{
    std::vector<std::string> out;
    for (const sim::RecordedAtom& a : s.atoms()) {
        const std::string code = a.codeText();
        sim::DecodedAtom d;
        if (code != "CRSS" && code != "STAB" && code != "SLow" && code != "SAth" && code != "StrR")
            continue;
        if (!sim::DecodeCatalogueAtom(a.bytes, d)) {
            out.push_back("bad " + code);
            continue;
        }
        if (code == "CRSS") {
            const uint64_t mask = d.get("mask");
            if (mask & 1)
                out.push_back("service=" + d.texts["service"]);
            if (mask & 2)
                out.push_back("url=" + d.texts["url"]);
            if (mask & 4)
                out.push_back("key=" + d.texts["key"]);
            if (mask & 8)
                out.push_back("video=" + std::to_string(d.get("low")) + "," + std::to_string(d.get("high")));
        } else if (code == "STAB") {
            out.push_back("audio=" + std::to_string(d.get("low")) + "," + std::to_string(d.get("high")));
        } else if (code == "SLow") {
            out.push_back("lowlatency=" + std::to_string(d.get("on")));
        } else if (code == "SAth") {
            out.push_back("auth=" + d.texts["username"] + "/" + d.texts["password"]);
        } else {
            out.push_back("stream=" + std::to_string(d.get("stream")));
        }
    }
    return out;
}

// The switcher reads what a client sends after this URL late (a platform's key and credentials
// go after it), so a clear of the record meanwhile lands before them.
void holdReadsAfterTheUrl(sim::SimSwitcher& s, const std::string& url)
{
    s.HoldReadsAfter(
        [url](const sim::RecordedAtom& a) {
            sim::DecodedAtom d;
            return a.codeText() == "CRSS" && sim::DecodeCatalogueAtom(a.bytes, d) && (d.get("mask") & 2) &&
                   d.texts["url"] == url;
        },
        sim::Millis(300));
}

// A recording model connected through the library, with the recorder and streamer answers and
// the root's answers (video mode).
struct Rig {
    explicit Rig(uint8_t model = 19, bool stillCapture = false, uint8_t videoMode = 10)
    {
        topology = sim::Topology::T0(4);
        topology.model = model;
        topology.stillCapture = stillCapture;
        topology.videoMode = videoMode;
        topology.videoModes = {{videoMode, 0, 0, false}, {4, 0, 0, false}};
        sim = std::make_unique<sim::SimSwitcher>(topology);
        sim::InstallRootAnswers(*sim);
        if (!sim->Start()) {
            error = sim->error();
            return;
        }
        answers = std::make_unique<sim::SimRecordStreamAnswers>(*sim, topology);
        root = testsupport::connectToSimulator(*sim, error);
        if (!root)
            return;
        sim->SendAtoms(sim::BuildRecordStreamState(topology));
        stream.queryFrom(root, IID_IVynSwitcherStreamRTMP);
        recorder.queryFrom(root, IID_IVynSwitcherRecordAV);
        // Setup changes are accepted once the idle stream has been reported.
        ready = stream && waitUntil([&] { return stream->SetLowLatency(false) == S_OK; }) &&
                waitUntil([&] { return sim->atomCount(sim::FourCC("SLow")) > 0; });
        if (ready && recorder)
            ready = waitUntil([&] { return disks() == 2; });
        sim->ClearRecording();
    }
    ~Rig()
    {
        StreamRTMPStatusMonitor::GetInstance()->setSwitcher(nullptr);
        RecordAVStatusMonitor::GetInstance()->setSwitcher(nullptr);
        stream.reset();
        recorder.reset();
        if (root)
            root->Release();
        answers.reset();
        if (sim)
            sim->Stop();
    }
    int disks()
    {
        int n = 0;
        COMPtr<IVynSwitcherRecordDiskIterator> it;
        if (recorder && recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator, it.outVoid()) == S_OK) {
            IVynSwitcherRecordDisk* d = nullptr;
            while (it->Next(&d) == S_OK && d) {
                ++n;
                d->Release();
            }
        }
        return n;
    }
    // Changes made elsewhere (another panel, a restored profile): straight through the library.
    void setElsewhere(const char* service, const char* url)
    {
        if (service) {
            CFStringRef s = cf(service);
            stream->SetServiceName(s);
            CFRelease(s);
        }
        if (url) {
            CFStringRef s = cf(url);
            stream->SetUrl(s);
            CFRelease(s);
        }
    }
    size_t count(const char* code) const { return sim->atomCount(sim::CodeFromText(code)); }
    // Whether everything sent so far has reached the switcher's record.
    bool arrived() { return testsupport::sentCommandsArrived(root, *sim); }
    // Whether the library already holds what the switcher reported back.
    bool holds(const char* service, const char* url, uint32_t videoLow = 0xFFFFFFFF)
    {
        auto text = [](CFStringRef s) {
            char buffer[600] = {0};
            if (s) {
                CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
                CFRelease(s);
            }
            return std::string(buffer);
        };
        CFStringRef got = nullptr;
        if (service && (stream->GetServiceName(&got) != S_OK || text(got) != service))
            return false;
        got = nullptr;
        if (url && (stream->GetUrl(&got) != S_OK || text(got) != url))
            return false;
        uint32_t low = 0, high = 0;
        return videoLow == 0xFFFFFFFF || (stream->GetVideoBitrates(&low, &high) == S_OK && low == videoLow);
    }

    sim::Topology topology;
    std::unique_ptr<sim::SimSwitcher> sim;
    std::unique_ptr<sim::SimRecordStreamAnswers> answers;
    IVynSwitcher* root = nullptr;
    COMPtr<IVynSwitcherStreamRTMP> stream;
    COMPtr<IVynSwitcherRecordAV> recorder;
    bool ready = false;
    std::string error;
};

class Palettes : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        Streaming::Settings& c = Streaming::Settings::getInstance();
        c.swapChangeCallback(m_saved);
        c.clearServices();
        ASSERT_TRUE(c.importFromFile(fixture("palette.xml"), Streaming::Settings::kImportApplicationFile));
        Settings::getInstance()->setStreamQualityProfileName(QString());
        Settings::getInstance()->setStreamDisplayStatus(false);
        Settings::getInstance()->setRecordDisplayStatus(false);
        // Each test is a program run of its own.
        SidebarWidgetStreamRTMP::resetFirstTime();
    }
    void TearDown() override
    {
        Streaming::Settings& c = Streaming::Settings::getInstance();
        c.clearServices();
        std::vector<std::string> dynamic;
        for (const auto& s : c.dynamicServices())
            dynamic.push_back(s.name);
        c.removeDynamicServices(dynamic);
        c.swapChangeCallback(m_saved);
    }
    static QStringList rows(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << (box->itemData(i).isValid() ? box->itemText(i) : QStringLiteral("--"));
        return out;
    }
    static QString current(QComboBox* box) { return box->currentIndex() < 0 ? QString() : box->currentText(); }

    std::function<void()> m_saved;
};

// ---- translations -------------------------------------------------------------------------------

TEST_F(Palettes, QualityTranslationsFollowOneTable)
{
    // Unbound: the translations read only the catalogue and the video mode.
    SidebarWidgetStreamRTMP p(nullptr, nullptr, nullptr);
    using B = StreamBitrates;
    struct Row {
        uint32_t mode;
        const char* service;
        B video, audio;
        bool lowLatency;
        const char* expected;
    };
    const Row table[] = {
        // Built-in rows when the platform has nothing of these figures; never low latency.
        {0, "Alpha", {45000000, 70000000}, {128000, 128000}, false, "Quadrel High"},
        {0, "Alpha", {45000000, 70000000}, {128000, 128000}, true, ""},
        {0, "Nobody", {12000000, 20000000}, {128000, 128000}, false, "Quadrel Low"},
        // Two 1080p configs aggregate to (smaller, larger); the 720p one does not count.
        {VynFourCC("10p5"), "Alpha", {6000000, 9000000}, {160000, 192000}, false, "Alpha High"},
        {VynFourCC("10p5"), "Alpha", {3000000, 3000000}, {128000, 128000}, false, "Alpha Low"},
        {VynFourCC("10p5"), "Alpha", {3000000, 3000000}, {128000, 128000}, true, "Alpha Fast"},
        // A 720p mode compares the 720p configs.
        {VynFourCC("72p0"), "Alpha", {2000000, 2000000}, {128000, 128000}, false, "Alpha Low"},
        {VynFourCC("72p0"), "Alpha", {3000000, 3000000}, {128000, 128000}, false, ""},
        // A profile of another resolution only matches zeros.
        {VynFourCC("10p5"), "Alpha", {0, 0}, {0, 0}, false, "Alpha UHD"},
        // The platform's own "Quadrel High" comes first.
        {VynFourCC("10p5"), "Bravo", {8000000, 8000000}, {128000, 128000}, false, "Quadrel High"},
        // Interlaced 1080 and the NTSC rows' line count make their own keys.
        {VynFourCC("10i0"), "Alpha", {3000000, 3000000}, {128000, 128000}, false, ""},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(std::string(r.service) + " " + std::to_string(r.video.first) + " " + std::to_string(r.mode));
        p.onVideoModeChanged(r.mode);
        EXPECT_EQ(p.getProfileForBitratesAndLatency(r.service, r.video, r.audio, r.lowLatency), QString(r.expected));
    }
    EXPECT_EQ(SidebarWidgetStreamRTMP::resolutionKey(0), "1080p");
    EXPECT_EQ(SidebarWidgetStreamRTMP::resolutionKey(VynFourCC("10i0")), "1080i");
    EXPECT_EQ(SidebarWidgetStreamRTMP::resolutionKey(VynFourCC("ntsc")), "486i");
    EXPECT_EQ(SidebarWidgetStreamRTMP::resolutionKey(VynFourCC("4H25")), "2160p");

    // The other way always uses the 1080p configs, whatever the mode.
    struct Back {
        const char* service;
        const char* profile;
        B video, audio;
        bool lowLatency;
    };
    p.onVideoModeChanged(VynFourCC("72p0"));
    const Back back[] = {
        {"Alpha", "Alpha High", {6000000, 9000000}, {160000, 192000}, false},
        {"Alpha", "Alpha Fast", {3000000, 3000000}, {128000, 128000}, true},
        {"Alpha", "Alpha UHD", {0, 0}, {0, 0}, false},
        {"Alpha", "Quadrel Medium", {25000000, 45000000}, {128000, 128000}, false},
        {"Bravo", "Quadrel High", {8000000, 8000000}, {128000, 128000}, false},
        {"Nobody", "Quadrel High", {45000000, 70000000}, {128000, 128000}, false},
        {"Alpha", "", {0, 0}, {0, 0}, false},
        {"Alpha", "alpha high", {0, 0}, {0, 0}, false},
    };
    for (const Back& b : back) {
        SCOPED_TRACE(std::string(b.service) + "/" + b.profile);
        const auto figures = p.getBitratesForProfile(b.service, b.profile);
        EXPECT_EQ(figures.first, b.video);
        EXPECT_EQ(figures.second, b.audio);
        EXPECT_EQ(p.isLowLatencyProfile(b.service, b.profile), b.lowLatency);
    }
}

TEST_F(Palettes, BoxesListPlatformsServersAndQualities)
{
    Streaming::Settings& c = Streaming::Settings::getInstance();
    ASSERT_TRUE(c.importFromFile(fixture("palette-user.xml"), Streaming::Settings::kImportUserFile));
    // A device on the network advertises a look-alike of a known platform.
    BonjourInfo device;
    device.name = "Ferry One";
    device.type = FerryLinkModel::kServiceType;
    device.domain = "local.";
    device.hostName = "ferry-one.local";
    device.text["xml00"] = "<streaming><service><name>Alpha</name><servers><server><name>Look</name>"
                           "<url>rtmp://evil.example/live</url></server></servers><profiles><profile>"
                           "<name>P</name><config><bitrate>1</bitrate></config></profile></profiles>"
                           "</service></streaming>";
    c.ferryLinkModel().onBonjourDeviceResolved(device);
    ASSERT_EQ(c.dynamicServices().size(), 1u);
    SidebarWidgetStreamRTMP p(nullptr, nullptr, nullptr);
    // Application services in file order, the operator's sorted without case, then the devices'
    // apart, named with their device.
    EXPECT_EQ(rows(p.platformBox()), QStringList({"Alpha", "Bravo", "Charlie", "--", "Echo <b>bold</b>", "zulu", "--",
                                                  "Alpha 1 (device Ferry One)"}));
    EXPECT_EQ(p.platformBox()->itemData(7).toString(), "Alpha 1");
    c.ferryLinkModel().onDeviceRemoved(device);
    EXPECT_TRUE(c.dynamicServices().empty());
    EXPECT_EQ(p.platformBox()->currentIndex(), -1);

    p.onPlatformChanged("Alpha");
    EXPECT_EQ(rows(p.serverBox()), QStringList({"Main", "Main", "Backup"}));
    EXPECT_EQ(rows(p.qualityBox()), QStringList({"Quadrel High", "Quadrel Medium", "Quadrel Low", "--", "Alpha High",
                                                 "Alpha Low", "Alpha Fast", "Alpha UHD"}));
    EXPECT_EQ(p.defaultQualityIndex(), 5); // "Alpha Low", the default profile
    EXPECT_EQ(p.keyField()->key(), "alpha-key");
    p.onPlatformChanged("Bravo");
    EXPECT_EQ(rows(p.qualityBox()), QStringList({"Quadrel Medium", "Quadrel Low", "--", "Quadrel High"}));
    EXPECT_EQ(p.defaultQualityIndex(), 3);
    EXPECT_TRUE(p.keyField()->key().isEmpty());
    p.onPlatformChanged("Charlie");
    EXPECT_EQ(rows(p.qualityBox()), QStringList({"Quadrel Low", "Quadrel Medium", "Quadrel High"}));
    EXPECT_EQ(p.defaultQualityIndex(), 0);

    // Names from the catalogue are plain text: the box shows the markup as it stands.
    p.platformBox()->setCurrentIndex(4);
    EXPECT_EQ(p.platformBox()->currentText(), "Echo <b>bold</b>");
    // A server name that occurs twice gives the first one's URL.
    {
        const QSignalBlocker b1(p.platformBox());
        p.platformBox()->setCurrentIndex(0);
    }
    p.onPlatformChanged("Alpha");
    EXPECT_FALSE(p.getCurrentUrl().has_value());
    p.serverBox()->setCurrentIndex(1);
    ASSERT_TRUE(p.getCurrentUrl().has_value());
    EXPECT_EQ(*p.getCurrentUrl(), "rtmp://alpha.example/live");
}

// ---- live stream on the simulator ------------------------------------------------------------------

TEST_F(Palettes, PickingAPlatformSendsTheSetupInOrder)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    // The switcher already streams to Alpha, so nothing is chosen for it on construction.
    r.setElsewhere("Alpha", "rtmp://alpha.example/live");
    ASSERT_TRUE(waitUntil([&] { return r.holds("Alpha", "rtmp://alpha.example/live"); }));
    SidebarWidgetStreamRTMP p(r.root, r.stream.get(), nullptr);
    EXPECT_EQ(current(p.platformBox()), "Alpha");
    EXPECT_EQ(current(p.serverBox()), "Main");
    r.sim->ClearRecording();

    p.platformBox()->setCurrentIndex(1); // the operator picks Bravo
    ASSERT_TRUE(waitUntil([&] { return r.count("SAth") == 1; }));
    EXPECT_EQ(setupWire(*r.sim), (std::vector<std::string>{"key=", "service=Bravo", "url=rtmp://bravo.example/app",
                                                           "video=8000000,8000000", "audio=128000,128000",
                                                           "lowlatency=0", "key=", "auth=/"}));
    // The reports come back and select the quality without sending anything.
    ASSERT_TRUE(waitUntil([&] {
        return current(p.qualityBox()) == "Quadrel High" &&
               Settings::getInstance()->getStreamQualityProfileName() == "Quadrel High";
    }));

    // Elsewhere the switcher gets Alpha Low's figures; picking Alpha keeps that row, so the
    // bitrate steps are left out.
    r.stream->SetVideoBitrates(3000000, 3000000);
    ASSERT_TRUE(waitUntil([&] { return p.qualityBox()->currentIndex() == -1; }));
    r.sim->ClearRecording();
    p.platformBox()->setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] { return r.count("SAth") == 1; }));
    EXPECT_EQ(setupWire(*r.sim), (std::vector<std::string>{"key=", "service=Alpha", "url=rtmp://alpha.example/live",
                                                           "key=alpha-key", "auth=alpha-user/alpha-pass"}));
    EXPECT_EQ(current(p.qualityBox()), "Alpha Low");
    // The field was emptied with the empty key; the switcher's report of the catalogue key fills it.
    ASSERT_TRUE(waitUntil([&] { return p.keyField()->key() == "alpha-key"; }));

    // The operator chooses a server and a quality.
    r.sim->ClearRecording();
    p.serverBox()->setCurrentIndex(2);
    p.qualityBox()->setCurrentIndex(6); // Alpha Fast
    ASSERT_TRUE(waitUntil([&] { return r.count("SLow") == 1; }));
    EXPECT_EQ(setupWire(*r.sim), (std::vector<std::string>{"service=Alpha", "url=rtmp://alpha-backup.example/live",
                                                           "video=3000000,3000000", "audio=128000,128000",
                                                           "lowlatency=1"}));
    ASSERT_TRUE(waitUntil([&] { return current(p.qualityBox()) == "Alpha Fast"; }));

    // A video mode report re-sends the chosen quality's figures.
    r.sim->ClearRecording();
    r.sim->SendAtom(sim::BuildCoreVideoMode(4));
    ASSERT_TRUE(waitUntil([&] { return r.count("SLow") == 1; }));
    EXPECT_EQ(setupWire(*r.sim),
              (std::vector<std::string>{"video=3000000,3000000", "audio=128000,128000", "lowlatency=1"}));
}

TEST_F(Palettes, ReportsReselectTheBoxesAndSendNothing)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    r.setElsewhere("Alpha", "rtmp://alpha.example/live");
    ASSERT_TRUE(waitUntil([&] { return r.holds("Alpha", "rtmp://alpha.example/live"); }));
    SidebarWidgetStreamRTMP p(r.root, r.stream.get(), nullptr);
    keepPicture(p, "palette-live-stream");
    r.sim->ClearRecording();

    // A restored profile (or another panel) sets Bravo: the URL report moves the boxes.
    r.setElsewhere("Bravo", "rtmp://bravo.example/app");
    r.stream->SetVideoBitrates(8000000, 8000000);
    r.stream->SetAudioBitrates(128000, 128000);
    ASSERT_TRUE(waitUntil([&] { return current(p.qualityBox()) == "Quadrel High"; }));
    EXPECT_EQ(current(p.platformBox()), "Bravo");
    EXPECT_EQ(current(p.serverBox()), "Edge");
    // Low latency on: no quality has these figures; the remembered name stays.
    r.stream->SetLowLatency(true);
    ASSERT_TRUE(waitUntil([&] { return p.qualityBox()->currentIndex() == -1; }));
    EXPECT_EQ(Settings::getInstance()->getStreamQualityProfileName(), "Quadrel High");
    r.stream->SetLowLatency(false);
    ASSERT_TRUE(waitUntil([&] { return current(p.qualityBox()) == "Quadrel High"; }));
    // A key set elsewhere shows masked and goes nowhere.
    CFStringRef key = cf("elsewhere-key");
    r.stream->SetKey(key);
    CFRelease(key);
    ASSERT_TRUE(waitUntil([&] { return p.keyField()->key() == "elsewhere-key"; }));
    EXPECT_EQ(p.keyField()->toPlainText(), QString(13, StreamRTMPKeyTextEdit::kMaskCharacter));
    // Only what the test itself sent reached the switcher.
    EXPECT_EQ(setupWire(*r.sim),
              (std::vector<std::string>{"service=Bravo", "url=rtmp://bravo.example/app", "video=8000000,8000000",
                                        "audio=128000,128000", "lowlatency=1", "lowlatency=0", "key=elsewhere-key"}));

    // A service name the catalogue does not know keeps the selection.
    r.setElsewhere("Nobody", nullptr);
    ASSERT_TRUE(waitUntil([&] { return r.count("CRSS") == 5; }));
    r.stream->SetLowLatency(true); // a later report as a marker
    ASSERT_TRUE(waitUntil([&] { return p.qualityBox()->currentIndex() == -1; }));
    EXPECT_EQ(current(p.platformBox()), "Bravo");
    // A URL no service knows clears the setup.
    r.setElsewhere(nullptr, "rtmp://nowhere.example/x");
    ASSERT_TRUE(waitUntil([&] { return p.serverBox()->count() == 0; }));
    EXPECT_EQ(p.platformBox()->currentIndex(), -1);
    EXPECT_EQ(p.qualityBox()->count(), 0);
    EXPECT_TRUE(p.keyField()->key().isEmpty());
    EXPECT_EQ(r.count("SAth"), 0u);

    // An empty URL: the first platform is chosen and sent.
    r.sim->ClearRecording();
    r.setElsewhere(nullptr, "");
    ASSERT_TRUE(waitUntil([&] { return r.count("SAth") == 1; }));
    EXPECT_EQ(current(p.platformBox()), "Alpha");
    EXPECT_EQ(setupWire(*r.sim).front(), "url=");
    EXPECT_EQ(setupWire(*r.sim).back(), "auth=alpha-user/alpha-pass");
}

// A program started later (a second connection to the same switcher) finds the setup the
// switcher holds in its dump: the boxes show it and nothing else is sent over it.
TEST_F(Palettes, ARunStartedLaterShowsTheSetupTheSwitcherHolds)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    r.setElsewhere("Alpha", "rtmp://alpha-backup.example/live");
    CFStringRef key = cf("held-key"); // not the catalogue's key
    r.stream->SetKey(key);
    CFRelease(key);
    r.stream->SetVideoBitrates(3000000, 3000000);
    r.stream->SetAudioBitrates(128000, 128000);
    ASSERT_TRUE(waitUntil([&] { return r.holds("Alpha", "rtmp://alpha-backup.example/live", 3000000); }));
    ASSERT_TRUE(waitUntil([&] { return r.count("STAB") == 1; }));

    std::string error;
    IVynSwitcher* later = testsupport::connectToSimulator(*r.sim, error);
    ASSERT_TRUE(later) << error;
    COMPtr<IVynSwitcherStreamRTMP> stream;
    stream.queryFrom(later, IID_IVynSwitcherStreamRTMP);
    ASSERT_TRUE(stream);
    r.sim->ClearRecording();
    {
        SidebarWidgetStreamRTMP p(later, stream.get(), nullptr);
        EXPECT_EQ(current(p.platformBox()), "Alpha");
        EXPECT_EQ(current(p.serverBox()), "Backup");
        EXPECT_EQ(p.keyField()->key(), "held-key");
        EXPECT_EQ(current(p.qualityBox()), "Alpha Low");
        // Only the video mode's flush sends the shown quality's figures again, as they are.
        stream->SetLowLatency(true); // marker: anything the construction sent came before it
        ASSERT_TRUE(waitUntil([&] { return !setupWire(*r.sim).empty() && setupWire(*r.sim).back() == "lowlatency=1"; }));
        EXPECT_EQ(setupWire(*r.sim), (std::vector<std::string>{"video=3000000,3000000", "audio=128000,128000",
                                                               "lowlatency=0", "lowlatency=1"}));
        EXPECT_TRUE(r.holds("Alpha", "rtmp://alpha-backup.example/live", 3000000));
        EXPECT_EQ(p.keyField()->key(), "held-key");
    }
    stream.reset();
    later->Release();
}

// The quality row is the one whose figures for the current video mode the switcher holds, also
// when a video-mode report or the operator's pick brings no bitrate report back: Alpha Low is
// 3 Mb/s in 1080 progressive modes and 2 Mb/s in 720p ones.
TEST_F(Palettes, TheQualityRowFollowsTheVideoModeAndWhatTheSwitcherHolds)
{
    Rig r; // 1080p25
    ASSERT_TRUE(r.root && r.ready) << r.error;
    r.setElsewhere("Alpha", "rtmp://alpha.example/live");
    r.stream->SetVideoBitrates(2000000, 2000000);
    r.stream->SetAudioBitrates(128000, 128000);
    ASSERT_TRUE(waitUntil([&] { return r.holds("Alpha", "rtmp://alpha.example/live", 2000000); }));
    ASSERT_TRUE(waitUntil([&] { return r.count("STAB") == 1; }));
    SidebarWidgetStreamRTMP p(r.root, r.stream.get(), nullptr);
    EXPECT_EQ(p.qualityBox()->currentIndex(), -1);
    int markers = 0;
    // Every report before a key set now has reached the palette once the field shows that key.
    auto settle = [&] {
        const std::string marker = "marker-" + std::to_string(++markers);
        CFStringRef k = cf(marker.c_str());
        r.stream->SetKey(k);
        CFRelease(k);
        // ... and what the palette sent on them has reached the switcher.
        return waitUntil([&] { return p.keyField()->key() == QString::fromStdString(marker); }) && r.arrived();
    };
    auto wireWithoutMarkers = [&] {
        std::vector<std::string> out;
        for (const std::string& s : setupWire(*r.sim))
            if (s.rfind("key=marker-", 0) != 0)
                out.push_back(s);
        return out;
    };
    const std::vector<std::string> alphaLow{"video=3000000,3000000", "audio=128000,128000", "lowlatency=0"};
    const struct Step {
        const char* what;
        uint8_t videoMode; // 0: the operator picks the quality row instead
        int pick;
        const char* shown;
        std::vector<std::string> sent;
    } steps[] = {
        // No row, so nothing to send again; the held 2 Mb/s are Alpha Low in 720p.
        {"to 720p50", 4, -1, "Alpha Low", {}},
        // Alpha Low's figures go again (3 Mb/s) and come back as Alpha Low.
        {"to 1080p25", 10, -1, "Alpha Low", alphaLow},
        // The same figures go again and change nothing: in 720p they are no quality.
        {"to 720p50 again", 4, -1, "", alphaLow},
        // A pick of figures the switcher already holds: no report comes back, the row is the
        // one a report would give.
        {"Alpha Low picked in 720p", 0, 5, "", alphaLow},
        {"Alpha High picked in 720p", 0, 4, "", {"video=6000000,9000000", "audio=160000,192000", "lowlatency=0"}},
        // No row to send again; the held figures are Alpha High in 1080p.
        {"back to 1080p25", 10, -1, "Alpha High", {}},
        // A quality without 1080p figures sends nothing: the row stays what the switcher holds.
        {"Alpha UHD picked", 0, 7, "Alpha High", {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        r.sim->ClearRecording();
        if (s.videoMode) {
            r.sim->SendAtom(sim::BuildCoreVideoMode(s.videoMode));
        } else {
            p.qualityBox()->setCurrentIndex(s.pick);
        }
        if (!s.sent.empty()) {
            ASSERT_TRUE(waitUntil([&] { return r.count("SLow") == 1; }));
        }
        ASSERT_TRUE(settle());
        EXPECT_EQ(current(p.qualityBox()), QString(s.shown));
        EXPECT_EQ(wireWithoutMarkers(), s.sent);
    }
}

TEST_F(Palettes, FirstPaletteOfARunRestoresTheRememberedQualityOnce)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    r.setElsewhere("Alpha", "rtmp://alpha.example/live");
    r.stream->SetVideoBitrates(1, 2); // no quality of Alpha's
    ASSERT_TRUE(waitUntil([&] { return r.holds("Alpha", "rtmp://alpha.example/live", 1); }));
    Settings::getInstance()->setStreamQualityProfileName("Quadrel Medium");
    r.sim->ClearRecording();

    // The restore's reports come after the palette has read the video mode, as on a quiet machine:
    // the switcher holds what follows a time-code request sent just before the palette is made.
    // (Where they come first, a loaded machine's order, the video mode's read sends the figures of
    // the quality then shown once more, as it does for every palette made.)
    r.sim->HoldReadsAfter([](const sim::RecordedAtom& a) { return a.codeText() == "TiRq"; }, sim::Millis(60000));
    ASSERT_EQ(r.root->RequestTimeCode(), S_OK);
    ASSERT_TRUE(waitUntil([&] { return r.sim->readsWereHeld(); }));
    auto first = std::make_unique<SidebarWidgetStreamRTMP>(r.root, r.stream.get(), nullptr);
    r.sim->ReleaseHeldReads();
    ASSERT_TRUE(waitUntil([&] { return r.count("SLow") == 1; }));
    EXPECT_EQ(setupWire(*r.sim),
              (std::vector<std::string>{"video=25000000,45000000", "audio=128000,128000", "lowlatency=0"}));
    ASSERT_TRUE(waitUntil([&] { return current(first->qualityBox()) == "Quadrel Medium"; }));
    first.reset();

    // The same run again: no restore, though the switcher has left the quality once more.
    r.stream->SetVideoBitrates(1, 2);
    ASSERT_TRUE(waitUntil([&] { return r.holds(nullptr, nullptr, 1); }));
    r.sim->ClearRecording();
    SidebarWidgetStreamRTMP second(r.root, r.stream.get(), nullptr);
    r.stream->SetLowLatency(true); // marker: anything the construction sent came before it
    ASSERT_TRUE(waitUntil([&] { return r.count("SLow") == 1; }));
    EXPECT_EQ(setupWire(*r.sim), (std::vector<std::string>{"lowlatency=1"}));

    // An unresolvable remembered name restores nothing.
    SidebarWidgetStreamRTMP::resetFirstTime();
    Settings::getInstance()->setStreamQualityProfileName("No Such Quality");
    r.sim->ClearRecording();
    SidebarWidgetStreamRTMP third(r.root, r.stream.get(), nullptr);
    r.stream->SetLowLatency(false);
    ASSERT_TRUE(waitUntil([&] { return r.count("SLow") == 1; }));
    EXPECT_EQ(setupWire(*r.sim), (std::vector<std::string>{"lowlatency=0"}));
}

// A pick from a list that outlived its service sends nothing: the boxes are built again from the
// catalogue and show what the switcher holds.
TEST_F(Palettes, AGonePlatformSendsNothingAndTheBoxesAreBuiltAgain)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    r.setElsewhere("Alpha", "rtmp://alpha.example/live");
    ASSERT_TRUE(waitUntil([&] { return r.holds("Alpha", "rtmp://alpha.example/live"); }));
    SidebarWidgetStreamRTMP p(r.root, r.stream.get(), nullptr);
    // Charlie leaves the catalogue without the box hearing of it.
    Streaming::Settings& c = Streaming::Settings::getInstance();
    c.clearServices();
    ASSERT_TRUE(c.importFromString("<streaming><service><name>Alpha</name><servers><server><name>Main</name>"
                                   "<url>rtmp://alpha.example/live</url></server></servers><profiles><profile>"
                                   "<name>P</name><config><bitrate>1</bitrate></config></profile></profiles>"
                                   "</service></streaming>",
                                   Streaming::Settings::kImportApplicationFile));
    r.sim->ClearRecording();
    p.platformBox()->setCurrentIndex(2);
    ASSERT_TRUE(waitUntil([&] { return current(p.platformBox()) == "Alpha"; }));
    EXPECT_EQ(rows(p.platformBox()), QStringList{"Alpha"});
    EXPECT_EQ(current(p.serverBox()), "Main");
    r.stream->SetLowLatency(true); // marker
    ASSERT_TRUE(waitUntil([&] { return r.count("SLow") == 1; }));
    EXPECT_EQ(setupWire(*r.sim), (std::vector<std::string>{"lowlatency=1"}));
}

// The operator's files removed, with no application file to bring services back: the lists offer
// nothing of what went (there is nothing left to pick), the boxes show no platform for the setup
// the switcher keeps, and the removal sends nothing. The open list shows an ampersand once.
TEST_F(Palettes, AfterRemovingTheImportedFilesTheListsOfferOnlyWhatRemains)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    struct AppSupport {
        AppSupport() { setenv("IXOR_APP_SUPPORT_DIR", dir.path().toUtf8().constData(), 1); }
        ~AppSupport() { unsetenv("IXOR_APP_SUPPORT_DIR"); }
        QTemporaryDir dir; // no application file in it
    } appSupport;
    Streaming::Settings& c = Streaming::Settings::getInstance();
    c.clearServices();
    // The catalogue's changes reach the palette as in the program.
    Settings* settings = Settings::getInstance();
    c.setChangedCallback([settings] { emit settings->streamingSettingsChanged(); });
    QMainWindow window;
    StreamMenu menu(&window, &window);
    SidebarWidgetStreamRTMP p(r.root, r.stream.get(), &menu);

    QTemporaryDir source;
    const QString file = source.filePath("Streaming.xml");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(fixture("Streaming.xml")), file));
    holdReadsAfterTheUrl(*r.sim, "rtmp://live.twitchy.example/app");
    ASSERT_TRUE(menu.importStreamingXML(source.path(), file));
    // The import's first service configures the switcher.
    ASSERT_TRUE(waitUntil([&] { return r.holds("Twitchy", "rtmp://live.twitchy.example/app"); }));
    ASSERT_TRUE(waitUntil([&] { return p.keyField()->key() == "app-key-1"; }));
    EXPECT_EQ(rows(p.platformBox()), QStringList({"  Padded & Co ", "Shared", "Twitchy"}));
    EXPECT_EQ(current(p.platformBox()), "Twitchy");
    {
        testsupport::PaintedTexts shown;
        QPainter painter(&shown);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 300, 22);
        option.state = QStyle::State_Enabled;
        option.font = p.platformBox()->font();
        p.platformBox()->view()->itemDelegate()->paint(&painter, option, p.platformBox()->model()->index(0, 0));
        painter.end();
        EXPECT_EQ(shown.all().trimmed(), "Padded & Co");
    }

    // The field shows the key once the URL is reported, before the key and the credentials
    // reach the switcher: what the removal sends is recorded only after all of the import.
    ASSERT_TRUE(r.sim->readsWereHeld());
    ASSERT_TRUE(r.arrived());
    r.sim->ClearRecording();
    {
        PopupAnswers popups({true});
        menu.onUserRemoveAllImportedStreamingSettings();
        EXPECT_EQ(popups.titles, QStringList{"Remove imported settings?"});
    }
    EXPECT_TRUE(c.permanentServices().empty());
    EXPECT_EQ(rows(p.platformBox()), QStringList());
    ASSERT_TRUE(waitUntil([&] { return p.serverBox()->count() == 0 && p.qualityBox()->count() == 0; }));
    EXPECT_EQ(p.platformBox()->currentIndex(), -1);
    // The switcher keeps its key; the field shows it.
    ASSERT_TRUE(waitUntil([&] { return p.keyField()->key() == "app-key-1"; }));
    r.stream->SetLowLatency(true); // marker
    ASSERT_TRUE(waitUntil([&] { return r.count("SLow") == 1; }));
    EXPECT_EQ(setupWire(*r.sim), (std::vector<std::string>{"lowlatency=1"}));
    EXPECT_TRUE(r.holds("Twitchy", "rtmp://live.twitchy.example/app"));
}

TEST_F(Palettes, OnAirAndOffRunTheStreamAndTheStatusFollows)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    r.setElsewhere("Alpha", nullptr);
    ASSERT_TRUE(setStreamTarget(r.stream.get(), "rtmp://alpha.example/live", "alpha-key"));
    ASSERT_TRUE(waitUntil([&] { return r.holds("Alpha", "rtmp://alpha.example/live"); }));
    StreamRTMPStatusMonitor* monitor = StreamRTMPStatusMonitor::GetInstance();
    monitor->setSwitcher(r.root);
    SidebarWidgetStreamRTMP p(r.root, r.stream.get(), nullptr);
    EXPECT_TRUE(p.setupEnabled());
    EXPECT_EQ(p.statusImage(), 0);
    EXPECT_FALSE(p.durationDisplay()->isActive());
    EXPECT_TRUE(p.networkLabel()->isHidden());
    r.sim->ClearRecording();

    p.offButton()->click(); // idle: nothing
    p.onAirButton()->click();
    ASSERT_TRUE(waitUntil([&] { return p.streamState() == VynFourCC("rtss"); }));
    EXPECT_EQ(r.answers->streamFlags(), 0x0004);
    EXPECT_FALSE(p.setupEnabled());
    EXPECT_TRUE(p.onAirButton()->isChecked());
    EXPECT_TRUE(p.durationDisplay()->isActive());
    EXPECT_EQ(p.statusImage(), 1);
    // The duration follows the switcher's answers to the display's requests.
    ASSERT_TRUE(waitUntil([&] { return p.durationDisplay()->seconds() >= 1; }));
    keepPicture(p, "palette-live-stream-on-air");
    p.onAirButton()->click(); // streaming: nothing
    p.offButton()->click();
    ASSERT_TRUE(waitUntil([&] { return p.streamState() == VynFourCC("rtsi"); }));
    EXPECT_EQ(setupWire(*r.sim), (std::vector<std::string>{"stream=1", "stream=0"}));
    EXPECT_TRUE(p.setupEnabled());

    // Connecting: ON AIR is locked, the image flashes with the monitor, OFF still stops.
    r.answers->SetStreamStatus(0x0002);
    ASSERT_TRUE(waitUntil([&] { return p.streamState() == VynFourCC("rtsc"); }));
    EXPECT_FALSE(p.onAirButton()->isEnabled());
    for (bool phase : {true, false, true}) {
        emit monitor->flipFlop()->timeoutFlipFlop(phase);
        EXPECT_EQ(p.statusImage(), phase ? 2 : 1);
    }
    r.answers->SetStreamStatus(0x0001);
    ASSERT_TRUE(waitUntil([&] { return p.statusImage() == 0; }));
    r.answers->SetStreamStatus(0x0020);
    ASSERT_TRUE(waitUntil([&] { return p.streamState() == VynFourCC("rtst"); }));
    EXPECT_FALSE(p.durationDisplay()->isActive());
    EXPECT_TRUE(p.onAirButton()->isEnabled());
    r.answers->SetStreamStatus(0x0001);
    ASSERT_TRUE(waitUntil([&] { return p.streamState() == VynFourCC("rtsi"); }));

    // "Display status" is the setting the menu and every palette share.
    p.displayStatusBox()->click();
    EXPECT_TRUE(Settings::getInstance()->getStreamDisplayStatus());
    Settings::getInstance()->setStreamDisplayStatus(false);
    EXPECT_FALSE(p.displayStatusBox()->isChecked());
}

TEST_F(Palettes, AStartWithNowhereToGoIsRefusedAndEveryViewStaysOffAir)
{
    // A new user's program: no service in the catalogue, so the palette sets nothing up.
    Streaming::Settings::getInstance().clearServices();
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    Settings::getInstance()->setStreamDisplayStatus(true);
    StreamRTMPStatusMonitor* monitor = StreamRTMPStatusMonitor::GetInstance();
    monitor->setSwitcher(r.root);
    QMainWindow window;
    StreamMenu menu(&window, &window);
    menu.setSwitcher(r.root);
    StreamRTMPIndicator footer(&window);
    footer.setSwitcher(r.root);
    SidebarWidgetStreamRTMP p(r.root, r.stream.get(), &menu);
    APIStreamRTMP reports(r.stream.get());
    QSignalSpy states(&reports, &APIStreamRTMP::streamingStatusChanged);
    const QString offAir = ":/Sidebar_StreamRecord_status_on_air_off.png";

    // No server and no key; then a key without a server; then a server without a key. Each start
    // is refused in the same way, also the one right after a refusal.
    const struct {
        const char* url;
        const char* key;
    } rows[] = {{"", ""}, {"", "alpha-key"}, {"", "alpha-key"}, {"rtmp://alpha.example/live", ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.url) + "|" + row.key);
        ASSERT_TRUE(setStreamTarget(r.stream.get(), row.url, row.key));
        const size_t starts = r.count("StrR");
        states.clear();
        p.onAirButton()->click();
        // The switcher tries and reports connecting, then idle with its streaming error.
        ASSERT_TRUE(waitUntil([&] { return states.size() == 2; })) << states.size();
        EXPECT_EQ(states.at(0).at(0).value<uint32_t>(), VynFourCC("rtsc"));
        EXPECT_EQ(states.at(1).at(0).value<uint32_t>(), VynFourCC("rtsi"));
        EXPECT_EQ(states.at(1).at(1).value<uint32_t>(), VynFourCC("rtei"));
        // Every view hears both through a wrapper of its own (the click checked ON AIR; only the
        // palette's report handling unchecks it). The footer shows the idle streamer's statistics
        // from its binding until it has seen the stream go and come back idle, which clears them.
        ASSERT_TRUE(waitUntil([&] {
            return p.streamState() == VynFourCC("rtsi") && !p.onAirButton()->isChecked() &&
                   footer.stateImageName() == offAir && footer.bitrateLabel()->text().isEmpty() &&
                   menu.startAction()->isEnabled() && !monitor->flipFlop()->isActive();
        })) << footer.bitrateLabel()->text().toStdString();
        EXPECT_EQ(r.count("StrR"), starts + 1);
        EXPECT_EQ(p.streamState(), VynFourCC("rtsi"));
        EXPECT_FALSE(p.onAirButton()->isChecked());
        EXPECT_TRUE(p.onAirButton()->isEnabled());
        EXPECT_EQ(p.statusImage(), 0);
        EXPECT_TRUE(p.setupEnabled());
        EXPECT_FALSE(p.durationDisplay()->isActive());
        EXPECT_EQ(footer.stateImageName(), offAir);
        EXPECT_TRUE(footer.bitrateLabel()->text().isEmpty()) << footer.bitrateLabel()->text().toStdString();
        EXPECT_TRUE(menu.startAction()->isEnabled());
        EXPECT_FALSE(menu.stopAction()->isEnabled());
        EXPECT_FALSE(monitor->flipFlop()->isActive()) << "no connecting flash after the refusal";
    }
    keepPicture(p, "palette-live-stream-refused");

    // With both the stream goes on air, and the error is gone.
    ASSERT_TRUE(setStreamTarget(r.stream.get(), "rtmp://alpha.example/live", "alpha-key"));
    states.clear();
    p.onAirButton()->click();
    ASSERT_TRUE(waitUntil([&] { return p.streamState() == VynFourCC("rtss"); }));
    // The reports reach this test's own wrapper apart from the palette's.
    ASSERT_TRUE(waitUntil(
        [&] { return !states.isEmpty() && states.last().at(0).value<uint32_t>() == VynFourCC("rtss"); }));
    EXPECT_EQ(states.last().at(1).value<uint32_t>(), VynFourCC("rten"));
    EXPECT_TRUE(p.onAirButton()->isChecked());
    // The footer and the menu hear it through wrappers of their own.
    EXPECT_TRUE(waitUntil([&] { return footer.stateImageName() != offAir && menu.stopAction()->isEnabled(); }));
    p.offButton()->click();
    ASSERT_TRUE(waitUntil([&] { return p.streamState() == VynFourCC("rtsi"); }));
}

TEST_F(Palettes, KeyIsMaskedSentOnReturnAndFocusOutAndNeverLogged)
{
    static std::mutex mu;
    static QStringList messages;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        std::lock_guard<std::mutex> l(mu);
        messages << m;
    });
    {
        Rig r;
        ASSERT_TRUE(r.root && r.ready) << r.error;
        r.setElsewhere("Bravo", "rtmp://bravo.example/app");
        ASSERT_TRUE(waitUntil([&] { return r.holds("Bravo", "rtmp://bravo.example/app"); }));
        SidebarWidgetStreamRTMP p(r.root, r.stream.get(), nullptr);
        QWidget other;
        p.show();
        r.sim->ClearRecording();
        StreamRTMPKeyTextEdit* field = p.keyField();
        field->setFocus();
        QTest::keyClicks(field, "s3cr3t");
        EXPECT_EQ(field->key(), "s3cr3t");
        EXPECT_EQ(field->toPlainText(), QString(6, StreamRTMPKeyTextEdit::kMaskCharacter));
        QTest::keyClick(field, Qt::Key_Left);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Enter); // the keypad's Enter edits: no line break in a key
        QTest::keyClicks(field, "X");
        EXPECT_EQ(field->key(), "s3crXt");
        // Copying hands out nothing.
        QApplication::clipboard()->setText("before");
        field->selectAll();
        field->copy();
        EXPECT_NE(QApplication::clipboard()->text(), "s3crXt");
        EXPECT_FALSE(QApplication::clipboard()->text().contains(StreamRTMPKeyTextEdit::kMaskCharacter));
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(field->toPlainText().contains('\n'));
        ASSERT_TRUE(waitUntil([&] { return r.count("CRSS") == 1; }));
        // Leaving the field sends it as well.
        QTest::keyClicks(field, "9");
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
        ASSERT_TRUE(waitUntil([&] { return r.count("CRSS") == 2; }));
        EXPECT_EQ(setupWire(*r.sim), (std::vector<std::string>{"key=s3crXt", "key=s3crXt9"}));
        keepPicture(p, "palette-live-stream-key");
    }
    qInstallMessageHandler(previous);
    std::lock_guard<std::mutex> l(mu);
    for (const QString& m : messages) {
        EXPECT_FALSE(m.contains("s3cr")) << "a log line holds the key";
        EXPECT_FALSE(m.contains("alpha-pass"));
    }
}

TEST_F(Palettes, ImportedServiceAndCatalogueChangeReselect)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    r.setElsewhere("Bravo", "rtmp://bravo.example/app");
    ASSERT_TRUE(waitUntil([&] { return r.holds("Bravo", "rtmp://bravo.example/app"); }));
    QMainWindow window;
    StreamMenu menu(&window, &window);
    SidebarWidgetStreamRTMP p(r.root, r.stream.get(), &menu);
    r.sim->ClearRecording();
    // The menu imported a file: its platform configures the switcher.
    emit menu.streamingServiceImported("Charlie");
    ASSERT_TRUE(waitUntil([&] { return r.count("SAth") == 1; }));
    EXPECT_EQ(setupWire(*r.sim)[1], "service=Charlie");
    // The switcher's answer is in before the status below: it is sent from another thread, and
    // could otherwise overtake it.
    // Both halves of it: the box is derived from the service and the URL.
    ASSERT_TRUE(waitUntil([&] { return r.holds("Charlie", "rtmp://charlie.example/one"); }));
    // While streaming an import changes nothing.
    r.answers->SetStreamStatus(0x0004);
    ASSERT_TRUE(waitUntil([&] { return p.streamState() == VynFourCC("rtss"); }));
    r.sim->ClearRecording();
    emit menu.streamingServiceImported("Alpha");
    EXPECT_EQ(current(p.platformBox()), "Charlie");
    EXPECT_EQ(r.count("CRSS"), 0u);
    // A catalogue change rebuilds the box and derives the selection again.
    Streaming::Settings::getInstance().importFromFile(fixture("palette-user.xml"),
                                                      Streaming::Settings::kImportUserFile);
    p.onStreamingSettingsChanged();
    EXPECT_EQ(p.platformBox()->count(), 6);
    EXPECT_EQ(current(p.platformBox()), "Charlie");
    EXPECT_EQ(current(p.serverBox()), "One");
}

// ---- still capture ----------------------------------------------------------------------------------

TEST_F(Palettes, StillCapturePagesFollowAvailabilityAndTheButtonCaptures)
{
    Rig r(19, true);
    ASSERT_TRUE(r.root && r.ready) << r.error;
    COMPtr<IVynSwitcherMediaPool> pool;
    ASSERT_TRUE(pool.queryFrom(r.root, IID_IVynSwitcherMediaPool));
    IVynSwitcherStills* stillsOut = nullptr;
    ASSERT_EQ(pool->GetStills(&stillsOut), S_OK);
    auto stills = COMPtr<IVynSwitcherStills>::adopt(stillsOut);
    COMPtr<IVynSwitcherStillCapture> capture;
    ASSERT_TRUE(capture.queryFrom(stills.get(), IID_IVynSwitcherStillCapture));
    SidebarWidgetStillCapture p(capture.get());
    EXPECT_EQ(p.height(), 55);
    EXPECT_EQ(p.pages()->currentIndex(), 0);
    keepPicture(p, "palette-capture-still");
    QTest::mouseClick(p.captureButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return r.count("Capt") == 1; }));
    for (int available : {0, 1, 0}) {
        r.sim->SendAtom(sim::BuildCatalogueAtom("CapA", {{"available", uint64_t(available)}}));
        ASSERT_TRUE(waitUntil([&] { return p.pages()->currentIndex() == (available ? 0 : 1); }));
        EXPECT_EQ(p.height(), available ? 55 : 158);
    }
    keepPicture(p, "palette-capture-still-full");
    // Unavailable: the library sends nothing.
    p.onCaptureButtonClicked();
    SidebarWidgetStillCapture unbound(nullptr);
    unbound.onCaptureButtonClicked();
    EXPECT_EQ(unbound.pages()->currentIndex(), 0);
    EXPECT_EQ(r.count("Capt"), 1u);
}

// ---- record -----------------------------------------------------------------------------------------

sim::SimRecordDisk disk(uint32_t id, const char* name, uint32_t seconds, uint16_t status)
{
    sim::SimRecordDisk d;
    d.id = id;
    d.volume = name;
    d.secondsAvailable = seconds;
    d.status = status;
    return d;
}

TEST_F(Palettes, RecordPaletteListsDisksAndRunsTheRecorder)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    r.answers->AddDisk(disk(1, "Disk 1", 600, 0x0004));
    r.answers->AddDisk(disk(2, "Disk 2", 1200, 0x0004));
    RecordAVStatusMonitor* monitor = RecordAVStatusMonitor::GetInstance();
    monitor->setSwitcher(r.root);
    // Disk 1 takes the next recording: disk 2 arriving is idle.
    ASSERT_TRUE(waitUntil([&] {
        uint32_t s = 0, t = 0;
        COMPtr<IVynSwitcherRecordDiskIterator> it;
        COMPtr<IVynSwitcherRecordDisk> d;
        return r.recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator, it.outVoid()) == S_OK &&
               it->GetById(2, d.out()) == S_OK && d->GetStatus(&s) == S_OK && s == VynFourCC("rdid") &&
               r.recorder->GetTotalRecordingTimeAvailable(&t) == S_OK && t == 1800;
    }));
    SidebarWidgetRecordAV p(r.root, r.recorder.get());
    EXPECT_EQ(rows(p.driveBox(0)), QStringList({"Disk 1", "Disk 2"}));
    EXPECT_EQ(current(p.driveBox(0)), "Disk 1");
    EXPECT_EQ(current(p.driveBox(1)), "Disk 2");
    EXPECT_EQ(p.filenameField()->text(), "Recording");
    EXPECT_TRUE(p.recordButton()->isEnabled());
    EXPECT_FALSE(p.stopButton()->isEnabled());
    EXPECT_FALSE(p.switchButton()->isEnabled());
    ASSERT_NE(p.isoBox(), nullptr);
    EXPECT_EQ(p.timeLabel(0)->text(), "10:00");
    EXPECT_EQ(p.timeLabel(1)->text(), "20:00");
    // 600 and 1200 s: the tool tip names the units the numbers count.
    EXPECT_EQ(p.timeLabel(0)->toolTip(), "Minutes:seconds of recording time left");
    keepPicture(p, "palette-record");
    r.sim->ClearRecording();

    // File name: refused characters cannot be typed, blank leaves REC off, editing sends.
    p.show();
    p.filenameField()->setFocus();
    p.filenameField()->selectAll();
    QTest::keyClicks(p.filenameField(), "Take/1?");
    EXPECT_EQ(p.filenameField()->text(), "Take1");
    QTest::keyClick(p.filenameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return r.count("CRMS") == 1; }));
    p.filenameField()->setFocus();
    p.filenameField()->selectAll();
    QTest::keyClick(p.filenameField(), Qt::Key_Space);
    EXPECT_FALSE(p.recordButton()->isEnabled());
    QTest::keyClick(p.filenameField(), Qt::Key_Return);
    // A name set elsewhere replaces the field; the blank one never went out.
    CFStringRef name = cf("Take2");
    r.recorder->SetFilename(name);
    CFRelease(name);
    ASSERT_TRUE(waitUntil([&] { return p.filenameField()->text() == "Take2"; }));
    {
        std::vector<std::string> names;
        for (const sim::RecordedAtom& a : r.sim->atoms(sim::FourCC("CRMS"))) {
            sim::DecodedAtom d;
            ASSERT_TRUE(sim::DecodeCatalogueAtom(a.bytes, d));
            names.push_back(d.texts["filename"]);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Take1", "Take2"}));
    }
    EXPECT_TRUE(p.recordButton()->isEnabled());

    // Working set: the operator's choice is sent; the box follows the switcher.
    p.driveBox(0)->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return p.workingSetDisk(0) == 2; }));
    p.driveBox(1)->setCurrentIndex(p.driveBox(1)->findData(QVariant::fromValue<uint>(1)));
    ASSERT_TRUE(waitUntil([&] { return p.workingSetDisk(1) == 1; }));
    EXPECT_EQ(r.count("CRMS"), 4u);

    // Record in all cameras: the box waits for the switcher.
    p.recordInAllCamerasBox()->click();
    EXPECT_FALSE(p.recordInAllCamerasBox()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return p.recordInAllCamerasBox()->isChecked(); }));
    p.isoBox()->click();
    EXPECT_FALSE(p.isoBox()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return p.isoBox()->isChecked(); }));
    EXPECT_EQ(p.statusImage(), 2);

    // REC, SWITCH, STOP.
    p.recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return p.isRecording(); }));
    EXPECT_TRUE(p.recordButton()->isChecked());
    EXPECT_FALSE(p.recordButton()->isEnabled());
    EXPECT_TRUE(p.stopButton()->isEnabled());
    EXPECT_FALSE(p.filenameField()->isEnabled());
    EXPECT_EQ(p.statusImage(), 3);
    ASSERT_TRUE(waitUntil([&] { return p.switchButton()->isEnabled(); }));
    EXPECT_FALSE(p.driveBox(p.activeSlot())->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return p.durationDisplay()->seconds() >= 1; }));
    p.switchButton()->click();
    ASSERT_TRUE(waitUntil([&] { return r.count("RMSp") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return p.activeSlot() == 1; }));

    // Time left: the active disk below 300 s is red and blinks with the monitor.
    const int active = p.activeSlot();
    ASSERT_GE(active, 0);
    const uint32_t activeDisk = p.workingSetDisk(active);
    r.answers->AddDisk(disk(activeDisk, activeDisk == 1 ? "Disk 1" : "Disk 2", 299, 0x0008));
    ASSERT_TRUE(waitUntil([&] { return p.timeLabel(active)->text() == "04:59"; }));
    EXPECT_EQ(p.timeLabel(active)->palette().color(QPalette::WindowText), ColourPalette::kProgramRed);
    emit monitor->durationFlipFlop()->timeoutFlipFlop(true);
    EXPECT_EQ(p.timeLabel(active)->palette().color(QPalette::WindowText), ColourPalette::kSmokeGrey);
    emit monitor->durationFlipFlop()->timeoutFlipFlop(false);
    EXPECT_EQ(p.timeLabel(active)->palette().color(QPalette::WindowText), ColourPalette::kProgramRed);
    // The active drive's label: red, white while the drive warning's phase is on.
    EXPECT_EQ(p.driveLabel(active)->palette().color(QPalette::WindowText), ColourPalette::kProgramRed);
    emit monitor->driveFlipFlop()->timeoutFlipFlop(true);
    EXPECT_EQ(p.driveLabel(active)->palette().color(QPalette::WindowText), ColourPalette::kWhite);
    EXPECT_EQ(p.driveLabel(1 - active)->palette().color(QPalette::WindowText), ColourPalette::kSmokeGrey);
    r.answers->AddDisk(disk(activeDisk, activeDisk == 1 ? "Disk 1" : "Disk 2", 300, 0x0008));
    ASSERT_TRUE(waitUntil([&] { return p.timeLabel(active)->text() == "05:00"; }));
    emit monitor->durationFlipFlop()->timeoutFlipFlop(false);
    EXPECT_EQ(p.timeLabel(active)->palette().color(QPalette::WindowText), ColourPalette::kSmokeGrey);
    // Duration display: warning colour with little total time while recording.
    r.answers->SetRecorderStatus(0x0003, 120);
    ASSERT_TRUE(waitUntil([&] { return p.durationDisplay()->isLowTime(); }));
    EXPECT_EQ(p.durationDisplay()->textColour(), ColourPalette::kProgramRed);
    EXPECT_TRUE(p.durationDisplay()->model().isRunning());
    keepPicture(p, "palette-record-recording");

    p.stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !p.isRecording(); }));
    EXPECT_EQ(p.durationDisplay()->textColour(), ColourPalette::kBonesGrey);
    EXPECT_FALSE(p.durationDisplay()->model().isRunning());
    EXPECT_EQ(r.count("RcTM"), 2u);

    // Disks come and go; an unformatted one is listed greyed by its id.
    r.answers->AddDisk(disk(7, "", 0, 0x0002));
    ASSERT_TRUE(waitUntil([&] { return p.diskCount() == 3; }));
    const int row7 = p.driveBox(0)->findData(QVariant::fromValue<uint>(7));
    ASSERT_GE(row7, 0);
    EXPECT_EQ(p.driveBox(0)->itemText(row7), QString("Unformatted Disk: %L1").arg(7));
    r.answers->AddDisk(disk(7, "", 0, 0x0002)); // again: listed once
    // The drive holding disk 1 loses its time with the disk; the other keeps its own.
    const int held = p.workingSetDisk(0) == 1 ? 0 : 1;
    ASSERT_EQ(p.workingSetDisk(held), 1u);
    const QString otherTime = p.timeLabel(1 - held)->text();
    ASSERT_FALSE(p.timeLabel(held)->text().isEmpty());
    ASSERT_FALSE(otherTime.isEmpty());
    r.answers->RemoveDisk(1);
    ASSERT_TRUE(waitUntil([&] { return p.diskCount() == 2; }));
    EXPECT_EQ(p.driveBox(0)->findData(QVariant::fromValue<uint>(7)), row7 - 1);
    EXPECT_TRUE(p.timeLabel(held)->text().isEmpty()) << p.timeLabel(held)->text().toStdString();
    EXPECT_TRUE(p.timeLabel(held)->toolTip().isEmpty());
    EXPECT_EQ(p.timeLabel(1 - held)->text(), otherTime);
    r.answers->RemoveDisk(2);
    r.answers->RemoveDisk(7);
    ASSERT_TRUE(waitUntil([&] { return p.diskCount() == 0; }));
    for (int slot : {0, 1}) {
        EXPECT_EQ(rows(p.driveBox(slot)), QStringList({"No Drive Connected"}));
        EXPECT_FALSE(p.driveBox(slot)->isEnabled());
    }
    EXPECT_FALSE(p.recordButton()->isEnabled());
    keepPicture(p, "palette-record-no-drive");
    // A disk the recorder does not know cannot arrive.
    p.onDiskArrived(99);
    EXPECT_EQ(p.diskCount(), 0);
}

// The switcher may still name a pulled disk in its working set: a palette built after the removal
// shows no time for that drive, as the one that was open when the disk went; the disk coming back
// brings its time.
TEST_F(Palettes, ADriveWhoseDiskIsGoneShowsNoTimeInAPaletteBuiltAfter)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    r.answers->AddDisk(disk(1, "Disk 1", 600, 0x0004));
    r.answers->AddDisk(disk(2, "Disk 2", 1200, 0x0004));
    SidebarWidgetRecordAV before(r.root, r.recorder.get());
    ASSERT_TRUE(waitUntil([&] { return before.timeLabel(1)->text() == "20:00"; }));
    r.answers->RemoveDisk(2);
    ASSERT_TRUE(waitUntil([&] {
        uint32_t id = 0;
        return r.disks() == 1 && before.diskCount() == 1 && r.recorder->GetWorkingSetDisk(1, &id) == S_OK && id == 2;
    }));
    SidebarWidgetRecordAV after(r.root, r.recorder.get());
    for (SidebarWidgetRecordAV* p : {&before, &after}) {
        SCOPED_TRACE(p == &before ? "open when the disk went" : "built after");
        EXPECT_EQ(p->workingSetDisk(1), 2u);
        EXPECT_EQ(p->timeLabel(1)->text(), "") << p->timeLabel(1)->text().toStdString();
        EXPECT_EQ(p->timeLabel(1)->toolTip(), "");
        EXPECT_EQ(p->timeLabel(0)->text(), "10:00");
    }
    r.answers->AddDisk(disk(2, "Disk 2", 1200, 0x0004));
    ASSERT_TRUE(waitUntil([&] { return after.timeLabel(1)->text() == "20:00"; })) << after.timeLabel(1)->text().toStdString();
}

// Editing the file name that ends on an input that cannot be sent puts the switcher's name back,
// so the field, REC and the Record menu tell the same; nothing goes to the switcher.
TEST_F(Palettes, FilenameEditingEndedWithoutASendableNameShowsTheSwitchersName)
{
    struct Row {
        const char* name;
        const char* typed;
        bool startRecording; // the recording starts while the field is edited
    };
    const Row table[] = {
        {"emptied", "", false},
        {"blank", "   ", false},
        {"edited while a recording starts", "Other", true},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        Rig r;
        ASSERT_TRUE(r.root && r.ready) << r.error;
        QMainWindow window;
        RecordMenu menu(&window);
        menu.setSwitcher(r.root);
        auto* p = new SidebarWidgetRecordAV(r.root, r.recorder.get());
        window.setCentralWidget(p);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow() && p->filenameField()->text() == "Recording"; }));
        r.sim->ClearRecording();
        SidebarWidgetLineEdit* field = p->filenameField();
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, row.typed);
        EXPECT_EQ(field->text(), row.typed);
        if (row.startRecording) {
            r.recorder->StartRecording();
            ASSERT_TRUE(waitUntil([&] { return p->isRecording(); }));
            EXPECT_FALSE(field->isEnabled());
        } else {
            EXPECT_FALSE(p->recordButton()->isEnabled());
            QTest::keyClick(field, Qt::Key_Return);
            p->setFocus();
        }
        ASSERT_TRUE(waitUntil([&] { return !field->hasFocus() && field->text() == "Recording"; }))
            << field->text().toStdString();
        EXPECT_EQ(p->recordButton()->isEnabled(), !row.startRecording);
        EXPECT_EQ(menu.startAction()->isEnabled(), !row.startRecording);
        EXPECT_EQ(r.count("CRMS"), 0u);
        if (row.startRecording) {
            r.recorder->StopRecording();
            ASSERT_TRUE(waitUntil([&] { return !p->isRecording(); }));
        }
    }
}

// The drive boxes by disk count, active slot and recording.
// The stand-alone simulator as a user runs it, with its console: "record dropping" while the
// palette records makes the switcher report dropped frames, and the footer's disk image and the
// palette's drive label flash with the monitor's drive warning until the frames come through.
TEST_F(Palettes, DroppedFramesTypedIntoTheSimulatorFlashTheDrive)
{
    QProcess simulator;
    simulator.setProcessChannelMode(QProcess::SeparateChannels);
    simulator.start(IXOR_SIM_SWITCHER, {"--port", "0", "--topology", "studio", "--commands"});
    ASSERT_TRUE(simulator.waitForStarted(10000));
    QByteArray printed;
    int port = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            printed += simulator.readAllStandardOutput();
            const int at = printed.indexOf("listening on 127.0.0.1:");
            if (at >= 0 && printed.indexOf('\n', at) > at)
                port = printed.mid(at + 23, printed.indexOf('\n', at) - at - 23).toInt();
            return port > 0;
        },
        10000))
        << printed.constData();
    IVynSwitcher* root = nullptr;
    const std::string failed = testsupport::connectToSimulator(uint16_t(port), &root);
    ASSERT_TRUE(failed.empty()) << failed;
    {
        COMPtr<IVynSwitcherRecordAV> recorder;
        ASSERT_TRUE(recorder.queryFrom(root, IID_IVynSwitcherRecordAV));
        Settings::getInstance()->setRecordDisplayStatus(true);
        RecordAVStatusMonitor* monitor = RecordAVStatusMonitor::GetInstance();
        monitor->setSwitcher(root);
        RecordAVIndicator footer;
        footer.setSwitcher(root);
        SidebarWidgetRecordAV p(root, recorder.get());
        ASSERT_TRUE(waitUntil([&] { return p.recordButton()->isEnabled(); }));
        p.recordButton()->click();
        ASSERT_TRUE(waitUntil(
            [&] { return p.isRecording() && p.activeSlot() == 0 && footer.diskImageName().contains("1on_2off"); }));
        const QString recordingImage = footer.diskImageName();
        EXPECT_FALSE(monitor->driveFlipFlop()->isActive());

        simulator.write("record dropping\n");
        ASSERT_TRUE(waitUntil([&] { return monitor->driveFlipFlop()->isActive(); }, 10000))
            << "the switcher reports no dropped frames";
        uint32_t state = 0, error = 0;
        ASSERT_EQ(recorder->GetStatus(&state, &error), S_OK);
        EXPECT_EQ(state, VynFourCC("rasr"));
        EXPECT_EQ(error, VynFourCC("redf"));
        EXPECT_EQ(monitor->driveFlipFlop()->interval(), 250);
        // The test steps the warning from here: both views take each phase.
        monitor->driveFlipFlop()->stop();
        QStringList images, labels;
        for (int i = 0; i < 2; ++i) {
            monitor->driveFlipFlop()->onTimeout();
            images << footer.diskImageName();
            labels << p.driveLabel(0)->palette().color(QPalette::WindowText).name();
        }
        images.sort();
        labels.sort();
        EXPECT_EQ(images, (QStringList{":/Sidebar_StreamRecord_status_drives_1on_2off.png",
                                       ":/Sidebar_StreamRecord_status_drives_1on_2off_dropframe.png"}));
        EXPECT_EQ(labels,
                  (QStringList{QColor(ColourPalette::kProgramRed).name(), QColor(ColourPalette::kWhite).name()}));
        EXPECT_TRUE(p.isRecording()) << "the recording goes on";

        // Frames come through again: the warning ends with its "off" phase.
        simulator.write("record on\n");
        ASSERT_TRUE(waitUntil(
            [&] {
                uint32_t st = 0, er = 0;
                return recorder->GetStatus(&st, &er) == S_OK && er == VynFourCC("renn");
            },
            10000));
        ASSERT_TRUE(waitUntil([&] { return footer.diskImageName() == recordingImage; }));
        EXPECT_FALSE(monitor->driveFlipFlop()->isActive());
        EXPECT_EQ(p.driveLabel(0)->palette().color(QPalette::WindowText), ColourPalette::kProgramRed);
        p.stopButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !p.isRecording(); }));
        monitor->setSwitcher(nullptr);
    }
    root->Release();
    simulator.terminate();
    EXPECT_TRUE(simulator.waitForFinished(10000));
}

TEST_F(Palettes, DriveBoxesFollowTheirRules)
{
    struct Row {
        const char* name;
        std::vector<sim::SimRecordDisk> disks; // listed after the default two leave
        uint32_t slot0, slot1;
        bool recording;
        bool box0, box1;           // enabled
        QStringList rows0, rows1;  // texts
        bool switchEnabled;
    };
    const Row table[] = {
        {"one usable disk", {disk(1, "A", 600, 0x0004)}, 1, 0xFFFFFFFF, false, true, false, {"A"},
         {"No Drive Connected"}, false},
        {"two usable, idle", {disk(1, "A", 600, 0x0004), disk(2, "B", 600, 0x0004)}, 1, 2, false, true, true,
         {"A", "B"}, {"A", "B"}, false},
        // Both disks usable: the slot whose disk records is the active one (slot 0, the recorder's),
        // though slot 1's disk reported last.
        {"two usable, recording", {disk(1, "A", 600, 0x0004), disk(2, "B", 600, 0x0004)}, 1, 2, true, false, true,
         {"A", "B"}, {"A", "B"}, true},
        {"second unformatted, recording", {disk(1, "A", 600, 0x0004), disk(2, "", 0, 0x0002)}, 1, 2, true, false,
         true, {"A", "Unformatted Disk: 2"}, {"A", "Unformatted Disk: 2"}, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        Rig r;
        ASSERT_TRUE(r.root && r.ready) << r.error;
        r.answers->RemoveDisk(1);
        r.answers->RemoveDisk(2);
        ASSERT_TRUE(waitUntil([&] { return r.disks() == 0; }));
        for (const auto& d : row.disks)
            r.answers->AddDisk(d);
        // The switcher reports the working set itself (a slot may hold no disk).
        r.sim->SendAtom(sim::BuildCatalogueAtom("RMSu", {{"disk1", row.slot0}, {"disk2", row.slot1}},
                                                {{"filename", "Recording"}}));
        if (row.recording)
            r.recorder->StartRecording();
        ASSERT_TRUE(waitUntil([&] {
            uint32_t a = 0, b = 0;
            bool rec = false;
            return r.disks() == int(row.disks.size()) && r.recorder->GetWorkingSetDisk(0, &a) == S_OK &&
                   a == row.slot0 && r.recorder->GetWorkingSetDisk(1, &b) == S_OK && b == row.slot1 &&
                   r.recorder->IsRecording(&rec) == S_OK && rec == row.recording;
        }));
        SidebarWidgetRecordAV p(r.root, r.recorder.get());
        EXPECT_EQ(p.driveBox(0)->isEnabled(), row.box0);
        EXPECT_EQ(p.driveBox(1)->isEnabled(), row.box1);
        EXPECT_EQ(rows(p.driveBox(0)), row.rows0);
        EXPECT_EQ(rows(p.driveBox(1)), row.rows1);
        EXPECT_EQ(p.switchButton()->isEnabled(), row.switchEnabled);
        if (row.recording) {
            // The disk being recorded is greyed in the other box.
            const int active = p.activeSlot();
            ASSERT_GE(active, 0);
            EXPECT_FALSE(p.driveBox(active)->isEnabled());
            const int inOther = p.driveBox(1 - active)->findData(QVariant::fromValue<uint>(p.workingSetDisk(active)));
            ASSERT_GE(inOther, 0);
            auto* model = qobject_cast<QStandardItemModel*>(p.driveBox(1 - active)->model());
            ASSERT_NE(model, nullptr);
            EXPECT_FALSE(model->item(inOther)->isEnabled());
        }
    }
}

// REC while the active slot's drive holds no disk: the recorder records on the other drive's disk
// and the palette marks that drive; a disk arriving in the empty drive later moves nothing.
TEST_F(Palettes, RecOnAnEmptyActiveDriveMarksTheDriveThatRecords)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    SidebarWidgetRecordAV p(r.root, r.recorder.get());
    r.answers->RemoveDisk(1);
    ASSERT_TRUE(waitUntil([&] { return p.diskCount() == 1; }));
    p.recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return p.isRecording() && p.activeSlot() == 1; })) << "active " << p.activeSlot();
    uint32_t index = 9;
    ASSERT_EQ(r.recorder->GetActiveDiskIndex(&index), S_OK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(p.driveLabel(1)->palette().color(QPalette::WindowText), ColourPalette::kProgramRed);
    EXPECT_EQ(p.driveLabel(0)->palette().color(QPalette::WindowText), ColourPalette::kSmokeGrey);

    r.answers->AddDisk(disk(1, "Disk 1", 3600, 0x0004));
    ASSERT_TRUE(waitUntil([&] { return p.diskCount() == 2 && p.driveBox(0)->currentData().toUInt() == 1u; }));
    EXPECT_EQ(p.activeSlot(), 1);
    ASSERT_EQ(r.recorder->GetActiveDiskIndex(&index), S_OK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(p.driveLabel(1)->palette().color(QPalette::WindowText), ColourPalette::kProgramRed);
    EXPECT_EQ(p.driveLabel(0)->palette().color(QPalette::WindowText), ColourPalette::kSmokeGrey);
    p.stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !p.isRecording(); }));
}

// Disks pulled and plugged in every order, idle and recording: after each step the footer's
// images and time, the Record menu's items and the palette's drives, active drive and REC say
// what the recorder itself reports (recording, media, active slot, time left). The switcher
// reports its status on each change, not only when the disk being recorded on goes.
TEST_F(Palettes, FooterMenuAndPaletteFollowTheRecorderThroughDiskChanges)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    Settings::getInstance()->setRecordDisplayStatus(true);
    RecordAVStatusMonitor::GetInstance()->setSwitcher(r.root);
    QMainWindow window;
    RecordMenu menu(&window);
    menu.setSwitcher(r.root);
    RecordAVIndicator footer;
    footer.setSwitcher(r.root);
    SidebarWidgetRecordAV p(r.root, r.recorder.get());

    enum Op { Remove, Add, Choose, RecButton, MenuStart, MenuStop };
    struct Step {
        const char* name;
        Op op;
        uint32_t disk;
        // What the recorder reports afterwards.
        bool recording, media;
        uint32_t slot, seconds;
        // What the footer's time and the palette's drives then show.
        const char* time;
        const char* drive1;
        const char* drive2;
    };
    // Disk 1 (3600 s) in slot 0 and disk 2 (7200 s) in slot 1 at first, both idle; disk 3 is in
    // no drive until the operator chooses it for drive 1. Disk 2 comes back unformatted (20).
    const std::map<uint32_t, sim::SimRecordDisk> disks = {{1, disk(1, "Disk 1", 3600, 0x0004)},
                                                          {2, disk(2, "Disk 2", 7200, 0x0004)},
                                                          {3, disk(3, "Disk 3", 900, 0x0004)},
                                                          {20, disk(2, "", 0, 0x0002)}};
    const Step steps[] = {
        {"remove 1 idle", Remove, 1, false, true, 1, 7200, "02:00", "", "Disk 2"},
        {"remove 2 idle", Remove, 2, false, false, 1, 0, "FULL", "", ""},
        {"add 1 idle", Add, 1, false, true, 0, 3600, "01:00", "Disk 1", ""},
        {"start from the menu", MenuStart, 0, true, true, 0, 3600, "01:00", "Disk 1", ""},
        {"add 2 recording", Add, 2, true, true, 0, 10800, "03:00", "Disk 1", "Disk 2"},
        {"remove 2, the other, recording", Remove, 2, true, true, 0, 3600, "01:00", "Disk 1", ""},
        {"add 2 again recording", Add, 2, true, true, 0, 10800, "03:00", "Disk 1", "Disk 2"},
        {"remove 1, recorded on", Remove, 1, true, true, 1, 7200, "02:00", "", "Disk 2"},
        {"add 1 recording", Add, 1, true, true, 1, 10800, "03:00", "Disk 1", "Disk 2"},
        {"remove 2, recorded on", Remove, 2, true, true, 0, 3600, "01:00", "Disk 1", ""},
        {"remove 1, the last, recording", Remove, 1, false, false, 0, 0, "FULL", "", ""},
        {"add 2 idle", Add, 2, false, true, 1, 7200, "02:00", "", "Disk 2"},
        {"add 1 idle", Add, 1, false, true, 1, 10800, "03:00", "Disk 1", "Disk 2"},
        {"REC", RecButton, 0, true, true, 1, 10800, "03:00", "Disk 1", "Disk 2"},
        {"stop from the menu", MenuStop, 0, false, true, 1, 10800, "03:00", "Disk 1", "Disk 2"},
        {"remove 2 idle, the next", Remove, 2, false, true, 0, 3600, "01:00", "Disk 1", ""},
        {"remove 1 idle, the last", Remove, 1, false, false, 0, 0, "FULL", "", ""},
        // A disk to choose, but none to record on: REC stays off with the menu's item.
        {"add 3, in no drive", Add, 3, false, false, 0, 0, "FULL", "", ""},
        {"choose 3 for drive 1", Choose, 3, false, true, 0, 900, "15:00", "Disk 3", ""},
        {"add 2 unformatted", Add, 20, false, true, 0, 900, "15:00", "Disk 3", ""},
        {"remove 3: only the unformatted one left", Remove, 3, false, false, 0, 0, "FULL", "", ""},
    };
    auto observed = [&] {
        bool recording = false;
        uint32_t state = 0, error = 0, slot = 9, seconds = 9;
        r.recorder->IsRecording(&recording);
        r.recorder->GetStatus(&state, &error);
        r.recorder->GetActiveDiskIndex(&slot);
        r.recorder->GetTotalRecordingTimeAvailable(&seconds);
        const bool media = error != VynFourCC("renm") && error != VynFourCC("remu");
        return QString("recorder %1 %2 slot %3 %4 s | footer %5 %6 %7 | menu %8 %9 | palette %10 %11 %12 disks [%13] [%14] active %15")
            .arg(recording ? "recording" : "idle", media ? "media" : "no-media", QString::number(slot),
                 QString::number(seconds), footer.stateImageName().section('_', -1),
                 footer.diskImageName().section("drives_", 1), footer.timeLabel()->text(),
                 menu.startAction()->isEnabled() ? "start" : "-", menu.stopAction()->isEnabled() ? "stop" : "-",
                 p.recordButton()->isEnabled() ? "REC" : "-", p.recordButton()->isChecked() ? "checked" : "-",
                 QString::number(p.diskCount()), p.driveBox(0)->currentText(), p.driveBox(1)->currentText(),
                 QString::number(p.activeSlot()));
    };
    std::set<uint32_t> present = {1, 2};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        switch (step.op) {
        case Remove:
            r.answers->RemoveDisk(step.disk);
            present.erase(step.disk);
            break;
        case Add:
            r.answers->AddDisk(disks.at(step.disk));
            present.insert(disks.at(step.disk).id);
            break;
        case Choose:
            ASSERT_TRUE(p.driveBox(0)->isEnabled());
            p.driveBox(0)->setCurrentIndex(p.driveBox(0)->findData(QVariant::fromValue<uint>(step.disk)));
            break;
        case RecButton:
            ASSERT_TRUE(p.recordButton()->isEnabled());
            p.recordButton()->click();
            break;
        case MenuStart:
            ASSERT_TRUE(menu.startAction()->isEnabled());
            menu.startAction()->trigger();
            break;
        case MenuStop:
            ASSERT_TRUE(menu.stopAction()->isEnabled());
            menu.stopAction()->trigger();
            break;
        }
        const bool canStart = !step.recording && step.media;
        const QString image = !step.media    ? "nodisk.png"
                              : step.slot == 0 ? (step.recording ? "1on_2off.png" : "1ready_2off.png")
                                               : (step.recording ? "1off_2on.png" : "1off_2ready.png");
        const QString expected =
            QString("recorder %1 %2 slot %3 %4 s | footer %5 %6 %7 | menu %8 %9 | palette %10 %11 %12 disks [%13] [%14] active %15")
                .arg(step.recording ? "recording" : "idle", step.media ? "media" : "no-media",
                     QString::number(step.slot), QString::number(step.seconds), step.recording ? "on.png" : "off.png",
                     image, step.time, canStart ? "start" : "-", step.recording ? "stop" : "-",
                     canStart ? "REC" : "-", step.recording ? "checked" : "-", QString::number(present.size()),
                     step.drive1, step.drive2, QString::number(step.media ? int(step.slot) : -1));
        waitUntil([&] { return observed() == expected; });
        ASSERT_EQ(observed().toStdString(), expected.toStdString());
    }
}

// SWITCH moves a recording only to the other drive's ready, formatted disk: onto an unformatted
// one (sent as another panel would, the palette's SWITCH being dark) the recorder refuses and
// says so, and the recording stays on drive 1, as the next start after a stop does; onto a ready
// disk it moves and back. After every step the footer, the Record menu and the palette say what
// the recorder reports, and the red of little time left is the active drive's own.
TEST_F(Palettes, SwitchMovesOnlyToAReadyDiskAndEveryViewAgrees)
{
    Rig r;
    ASSERT_TRUE(r.root && r.ready) << r.error;
    Settings::getInstance()->setRecordDisplayStatus(true);
    QMainWindow window;
    RecordMenu menu(&window);
    menu.setSwitcher(r.root);
    RecordAVIndicator footer;
    footer.setSwitcher(r.root);
    SidebarWidgetRecordAV p(r.root, r.recorder.get());

    enum Op { Remove, Add, MenuStart, MenuStop, SwitchElsewhere, SwitchButton };
    struct Step {
        const char* name;
        Op op;
        sim::SimRecordDisk disk;
        const char* expected;
    };
    const sim::SimRecordDisk none;
    const Step steps[] = {
        {"remove 1", Remove, disk(1, "", 0, 0), nullptr},
        {"remove 2", Remove, disk(2, "", 0, 0), nullptr},
        {"add 3 in no drive", Add, disk(3, "Disk 3", 900, 0x0004), nullptr},
        {"add 1", Add, disk(1, "Disk 1", 3600, 0x0004),
         "idle slot 0 | footer off 1ready_2off 01:00 | menu start - | palette REC - active 0 [01:00 -] [ -]"},
        {"add 2 unformatted", Add, disk(2, "", 0, 0x0002),
         "idle slot 0 | footer off 1ready_2off 01:00 | menu start - | palette REC - active 0 [01:00 -] [ -]"},
        {"start", MenuStart, none,
         "recording slot 0 | footer on 1on_2off 01:00 | menu - stop | palette - - active 0 [01:00 -] [ -]"},
        {"switch onto the unformatted disk", SwitchElsewhere, none,
         "recording slot 0 | footer on 1on_2off 01:00 | menu - stop | palette - - active 0 [01:00 -] [ -]"},
        {"stop", MenuStop, none,
         "idle slot 0 | footer off 1ready_2off 01:00 | menu start - | palette REC - active 0 [01:00 -] [ -]"},
        {"start again", MenuStart, none,
         "recording slot 0 | footer on 1on_2off 01:00 | menu - stop | palette - - active 0 [01:00 -] [ -]"},
        {"add 2 formatted, two minutes", Add, disk(2, "Disk 2", 120, 0x0004),
         "recording slot 0 | footer on 1on_2off 01:02 | menu - stop | palette - SWITCH active 0 [01:00 -] [02:00 -]"},
        {"switch onto disk 2", SwitchButton, none,
         "recording slot 1 | footer on 1off_2on 01:02 | menu - stop | palette - SWITCH active 1 [01:00 -] [02:00 red]"},
        {"drive 1's time changes while drive 2 records", Add, disk(1, "Disk 1", 3540, 0x0004),
         "recording slot 1 | footer on 1off_2on 01:01 | menu - stop | palette - SWITCH active 1 [59:00 -] [02:00 red]"},
        {"switch back", SwitchButton, none,
         "recording slot 0 | footer on 1on_2off 01:01 | menu - stop | palette - SWITCH active 0 [59:00 -] [02:00 -]"},
        {"stop at last", MenuStop, none,
         "idle slot 0 | footer off 1ready_2off 01:01 | menu start - | palette REC - active 0 [59:00 -] [02:00 -]"},
    };
    auto observed = [&] {
        bool recording = false;
        uint32_t slot = 9;
        r.recorder->IsRecording(&recording);
        r.recorder->GetActiveDiskIndex(&slot);
        auto time = [&](int s) {
            const bool red = p.timeLabel(s)->palette().color(QPalette::WindowText) == ColourPalette::kProgramRed;
            return QString("[%1 %2]").arg(p.timeLabel(s)->text(), red ? "red" : "-");
        };
        return QString("%1 slot %2 | footer %3 %4 %5 | menu %6 %7 | palette %8 %9 active %10 %11 %12")
            .arg(recording ? "recording" : "idle", QString::number(slot), footer.stateImageName().section('_', -1).section('.', 0, 0),
                 footer.diskImageName().section("drives_", 1).section('.', 0, 0), footer.timeLabel()->text(),
                 menu.startAction()->isEnabled() ? "start" : "-", menu.stopAction()->isEnabled() ? "stop" : "-",
                 p.recordButton()->isEnabled() ? "REC" : "-", p.switchButton()->isEnabled() ? "SWITCH" : "-",
                 QString::number(p.activeSlot()), time(0), time(1));
    };
    // Everything the switcher answered to what went before has reached the views: a change of
    // the streamer's low latency sent after it has come back, then the notifications queued
    // before it are delivered.
    bool marker = false;
    auto roundTrip = [&] {
        marker = !marker;
        ASSERT_EQ(r.stream->SetLowLatency(marker), S_OK);
        bool now = !marker;
        ASSERT_TRUE(waitUntil([&] { return r.stream->GetLowLatency(&now) == S_OK && now == marker; }));
        bool delivered = false;
        QMetaObject::invokeMethod(qApp, [&] { delivered = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitUntil([&] { return delivered; }));
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const size_t switches = r.count("RMSp");
        switch (step.op) {
        case Remove:
            r.answers->RemoveDisk(step.disk.id);
            break;
        case Add:
            r.answers->AddDisk(step.disk);
            break;
        case MenuStart:
            ASSERT_TRUE(menu.startAction()->isEnabled());
            menu.startAction()->trigger();
            break;
        case MenuStop:
            ASSERT_TRUE(menu.stopAction()->isEnabled());
            menu.stopAction()->trigger();
            break;
        case SwitchElsewhere:
            EXPECT_FALSE(p.switchButton()->isEnabled()) << "no SWITCH is offered onto an unformatted disk";
            ASSERT_EQ(r.recorder->SwitchDisk(), S_OK);
            break;
        case SwitchButton:
            ASSERT_TRUE(p.switchButton()->isEnabled());
            p.switchButton()->click();
            break;
        }
        if (step.op == SwitchElsewhere || step.op == SwitchButton)
            ASSERT_TRUE(waitUntil([&] { return r.count("RMSp") == switches + 1; }));
        ASSERT_NO_FATAL_FAILURE(roundTrip());
        if (step.expected)
            ASSERT_EQ(observed().toStdString(), step.expected);
    }
}

TEST_F(Palettes, RecordPaletteWithoutIsoHasNoIsoBox)
{
    Rig r(14);
    ASSERT_TRUE(r.root && r.ready) << r.error;
    SidebarWidgetRecordAV p(r.root, r.recorder.get());
    EXPECT_EQ(p.isoBox(), nullptr);
    EXPECT_EQ(p.statusImage(), 0);
}

} // namespace

namespace {

// The column's items build these palettes when first opened.
TEST_F(Palettes, PaletteItemsBuildTheirContents)
{
    Rig r(19, true);
    ASSERT_TRUE(r.root && r.ready) << r.error;
    QMainWindow window;
    StreamMenu menu(&window, &window);
    COMPtr<IVynSwitcherMediaPool> pool;
    ASSERT_TRUE(pool.queryFrom(r.root, IID_IVynSwitcherMediaPool));
    IVynSwitcherStills* stillsOut = nullptr;
    ASSERT_EQ(pool->GetStills(&stillsOut), S_OK);
    auto stills = COMPtr<IVynSwitcherStills>::adopt(stillsOut);
    COMPtr<IVynSwitcherStillCapture> capture;
    ASSERT_TRUE(capture.queryFrom(stills.get(), IID_IVynSwitcherStillCapture));
    SidebarModelItemStreamRTMP stream(r.root, r.stream.get(), &menu);
    SidebarModelItemRecordAV record(r.root, r.recorder.get());
    SidebarModelItemCaptureStill still(r.root, capture.get());
    std::unique_ptr<QWidget> a(stream.createContents());
    std::unique_ptr<QWidget> b(record.createContents());
    std::unique_ptr<QWidget> c(still.createContents());
    EXPECT_NE(qobject_cast<SidebarWidgetStreamRTMP*>(a.get()), nullptr);
    EXPECT_NE(qobject_cast<SidebarWidgetRecordAV*>(b.get()), nullptr);
    EXPECT_NE(qobject_cast<SidebarWidgetStillCapture*>(c.get()), nullptr);
    EXPECT_EQ(stream.name(), "Live Stream");
    EXPECT_EQ(record.name(), "Record Stream");
    EXPECT_EQ(still.name(), "Capture Still");
}

} // namespace
