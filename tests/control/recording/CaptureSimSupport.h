// What the tests on the simulated capture card share: the simulated card driver (found
// through the platform path override, opened for its test-control table), a device manager with
// short discovery pauses, a private settings and home folder, the popups recorded instead of
// shown, ffprobe, mediainfo and exiftool run with argument lists, and the programs' main.
// Header-only.
#pragma once

#include "MediaLibController.h"
#include "OutsideTool.h"
#include "QtTextPrinting.h"

#include "DeviceManagerImp.h"
#include "MediaLibEntry.h"
#include "PlexaDeviceInput.h"
#include "Settings.h"
#include "SimDriverControl.h"
#include "VynStreamingAPI.h"
#include "VynSwitcherCodes.h"

#include "TestFolder.h"
#include "Waits.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

// Qt's strings in the tests' failure messages as text.
namespace capturetest {

using ::VynFourCC;
// The four bytes of a code given at run time.
inline uint32_t codeOf(const char* s)
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8)
           | uint32_t(uint8_t(s[3]));
}
constexpr uint32_t k2vuy = 0x32767579;
constexpr uint32_t kProgressive = 0x70726f67; // 'prog'
constexpr uint32_t kUpper = 0x75707072;       // 'uppr'

inline const SimDriverControl* simCard()
{
    static const SimDriverControl* control = [] {
        setenv("IXOR_CAPTURE_DRIVER", IXOR_SIM_CAPTURE_LIB, 1);
        setenv("IXOR_STREAMING_ENCODER_DRIVER", IXOR_SIM_ENCODER_LIB, 1);
        void* handle = dlopen(IXOR_SIM_CAPTURE_LIB, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return static_cast<const SimDriverControl*>(nullptr);
        auto entry = reinterpret_cast<SimDriverControlFunc>(dlsym(handle, kPlexaSimControlEntry));
        return entry ? entry() : nullptr;
    }();
    return control;
}

inline const SimDriverControl* simEncoder()
{
    static const SimDriverControl* control = [] {
        simCard();
        void* handle = dlopen(IXOR_SIM_ENCODER_LIB, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return static_cast<const SimDriverControl*>(nullptr);
        auto entry = reinterpret_cast<SimDriverControlFunc>(dlsym(handle, kVynStreamingSimControlEntry));
        return entry ? entry() : nullptr;
    }();
    return control;
}

// Process set-up before the application object: a private home, settings and movie folder.
inline void isolateProcess(const QString& root)
{
    setenv("HOME", root.toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/cfg").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").toLocal8Bit().constData(), 1);
    QDir().mkpath(root + "/run");
    QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    simCard();
    MediaLib::setDeviceManagerFactory([] {
        MediaLib::DeviceManagerTiming t;
        t.cardQuiet = std::chrono::milliseconds(100);
        t.streamingQuiet = std::chrono::milliseconds(30);
        t.discoveryCap = std::chrono::milliseconds(2000);
        return std::shared_ptr<MediaLib::DeviceManager>(std::make_shared<MediaLib::DeviceManagerImp>(t));
    });
}

// One simulated card with modes of a 320x240 picture under the codes the controller asks for.
struct SimCardSpec {
    const char* name;
    std::vector<uint32_t> modes; // card mode codes
};

// A persistent id other than 0 makes a card added again the same card to the device layer.
inline int addCard(const SimDriverControl* sim, const char* name, const std::vector<uint32_t>& codes,
                   int64_t persistentId = 0)
{
    // The card arrives with its modes: its arrival waits until they are all set (the device layer
    // reads them when it hears of the card).
    sim->holdNotifications(1);
    const int card = sim->addDevice(name, "Sim model");
    if (persistentId)
        sim->setIntAttribute(card, plexaAttributePersistentID, persistentId);
    for (uint32_t code : codes) {
        long w = 320, h = 240;
        int64_t d = 1001, s = 30000;
        uint32_t dominance = kProgressive;
        if (code == VynFourCC("pal ")) {
            w = 720, h = 576, d = 1, s = 25, dominance = kUpper;
        } else if (code == VynFourCC("Hp50")) {
            d = 1, s = 50;
        } else if (code == VynFourCC("Hi59")) {
            w = 1920, h = 1080, d = 1001, s = 30000, dominance = kUpper;
        } else if (code == VynFourCC("Hp25")) {
            d = 1, s = 25;
        }
        sim->addMode(card, 0, code, "mode", w, h, d, s, dominance, 0);
        sim->setSupport(card, 0, code, k2vuy, 1);
    }
    sim->holdNotifications(0);
    return card;
}

// The simulated streaming encoder "IXOR Stream" in 720p50 with the presets "720p50 low" and
// "720p50 high"; its simulator id, once its arrival is delivered.
inline int addEncoder(const SimDriverControl* enc)
{
    const uint32_t hp50 = VynFourCC("hp50");
    const int encoder = enc->addDevice("IXOR Stream", nullptr);
    enc->setInterfaces(encoder, simCardInput | simCardConfiguration);
    enc->setDetectedMode(encoder, hp50);
    enc->addPreset(encoder, hp50, 3, "720p50 low", 1280, 720);
    enc->addPreset(encoder, hp50, 4, "720p50 high", 1280, 720);
    for (int64_t preset : {3, 4}) {
        enc->setPresetInt(encoder, hp50, preset, vynStreamingEncodingFrameRate, VynFourCC("e50p"), 1);
        enc->setPresetInt(encoder, hp50, preset, vynStreamingEncodingVideoBitRate, preset == 3 ? 3000 : 6000, 1);
    }
    enc->waitIdle(5000);
    return encoder;
}

// The popups the controller would show.
struct PopupLog {
    PopupLog()
    {
        MediaLibController::setPopupHandler([this](int id) { ids.push_back(id); });
    }
    ~PopupLog() { MediaLibController::setPopupHandler(nullptr); }
    std::vector<int> ids;
};

using Tool = outsidetool::Result;

inline Tool runTool(const QString& program, const QStringList& args) { return outsidetool::run(program, args); }

inline bool haveTools()
{
    for (const char* t : {"ffprobe", "ffmpeg", "mediainfo", "exiftool"})
        if (QStandardPaths::findExecutable(t).isEmpty())
            return false;
    return true;
}

// ffprobe's streams with frames counted, as JSON.
inline QJsonArray probeStreams(const QString& path)
{
    Tool t = runTool("ffprobe", {"-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", path});
    return QJsonDocument::fromJson(t.out).object().value("streams").toArray();
}

inline QJsonObject streamOf(const QJsonArray& streams, const char* type)
{
    for (const QJsonValue& v : streams)
        if (v.toObject().value("codec_type").toString() == type)
            return v.toObject();
    return {};
}

// The test program's main: a private home, the offscreen platform unless one is chosen, then
// the cases. The home outlives the settings, which are written again as the program ends.
inline int runCaptureTests(int argc, char** argv)
{
    static const testsupport::ProgramFolder root("home");
    isolateProcess(root.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace capturetest
