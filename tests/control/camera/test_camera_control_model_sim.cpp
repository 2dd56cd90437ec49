// The camera-control model and the camera monitor model over the real library and the simulated
// switcher (camera control, four external inputs, two auxiliary outputs), with the panel-button
// mappings in a settings store of a temporary folder: the camera list from the mappings, its
// defaults and periodic flush, the preview routing, copy and paste, stepping and disconnection.
#include "CameraCapabilities.h"
#include "CameraControlModel.h"
#include "CameraTestSupport.h"
#include "Settings.h"
#include "VynCommonQt.h"
#include "VynSwitcherPrivate.h"

#include <QSignalSpy>
#include <set>

using namespace cameratest;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

using CameraList = QList<QSharedPointer<CameraControlCameraModel>>;

constexpr uint16_t kFirstAux = 8001;
constexpr uint16_t kWireAux = 0x100; // availability on the auxiliary outputs, as the switcher sends it

// Inputs 1-3 can be shown on the auxiliary outputs, input 4 cannot.
sim::Topology monitorTopology()
{
    sim::Topology t = cameraTopology();
    for (sim::SimInput& in : t.inputs)
        if (in.id == 4)
            in.availability &= uint16_t(~kWireAux);
    for (int a = 0; a < 2; ++a) {
        sim::SimInput in;
        in.id = uint16_t(kFirstAux + a);
        in.longName = "Aux out " + std::to_string(a + 1);
        in.shortName = "AX" + std::to_string(a + 1);
        in.portType = sim::kPortAuxOutput;
        in.availability = 0;
        t.inputs.push_back(in);
    }
    t.auxOutputs = 2;
    return t;
}

QString generic()
{
    return QString::fromUtf8(CameraControl::kCameraCapabilites.at(CameraControl::kVynCameraTypeGeneric).fullName);
}

std::vector<int> indices(const CameraList& list)
{
    std::vector<int> out;
    for (const auto& c : list)
        out.push_back(c->inputIndex());
    return out;
}

class CameraControlModelSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::sharedApp("test_camera_control_model_sim");
        qRegisterMetaType<CameraList>("QList<QSharedPointer<CameraControlCameraModel> >");
        settings = Settings::getInstance();
        settings->clear();
        session = std::make_unique<CameraSession>(monitorTopology());
        ASSERT_TRUE(session->ok()) << session->error();
        COMPtr<IVynSwitcherPrivate> priv;
        ASSERT_TRUE(priv.queryFrom(session->root(), IID_IVynSwitcherPrivate));
        ASSERT_EQ(priv->GetProductId(&productId), S_OK);
        buttons = Settings::getNumberOfButtonMappings(productId);
        ASSERT_GT(buttons, 4);
    }
    void TearDown() override
    {
        model.reset();
        session.reset();
        settings->clear();
    }
    // Buttons 0.. mapped to these inputs with the generic type; the others to no input.
    void mapButtons(const std::vector<int>& inputs)
    {
        for (int b = 0; b < buttons; ++b) {
            const int input = b < int(inputs.size()) ? inputs[size_t(b)] : -1;
            settings->setValue(Settings::makeKey(productId, b), input);
            settings->setValue(Settings::makeCameraMappingKey(productId, b), input != -1);
            settings->setValue(Settings::makeMappedCameraModelName(productId, b),
                               input != -1 ? generic() : Settings::kCameraModelNameNone);
        }
    }
    void connectModel()
    {
        model = std::make_unique<CameraControlModel>(nullptr, false);
        listSpy = std::make_unique<QSignalSpy>(model.get(), &CameraControlModel::cameraListChanged);
        model->setSwitcher(session->root());
    }
    CameraList lastList() const { return listSpy->last().at(0).value<CameraList>(); }
    // The device numbers that received a "CCdo" with this periodic-flush state.
    std::set<int> periodicFlushDevices(int state)
    {
        std::set<int> out;
        for (const sim::RecordedAtom& a : session->sim().atoms(sim::FourCC("CCdo")))
            if (sim::Get8(a.bytes, 12) == state)
                out.insert(sim::Get8(a.bytes, 9));
        return out;
    }
    std::vector<int> auxRoutes()
    {
        std::vector<int> out;
        for (const sim::RecordedAtom& a : session->sim().atoms(sim::FourCC("CAuS")))
            out.push_back(int(sim::Get8(a.bytes, 9)) * 100000 + sim::Get16(a.bytes, 10));
        return out;
    }

    Settings* settings = nullptr;
    std::unique_ptr<CameraSession> session;
    std::unique_ptr<CameraControlModel> model;
    std::unique_ptr<QSignalSpy> listSpy;
    uint32_t productId = 0;
    int buttons = 0;
};

TEST_F(CameraControlModelSim, CameraListKeepsTheLowerButtonAndSkipsNoneAndMissingInputs)
{
    mapButtons({2, 0, 2, 7, 1, -5, 100000});
    settings->setValue(Settings::makeCameraMappingKey(productId, 4), false); // input 1 with "None"
    connectModel();
    ASSERT_EQ(listSpy->count(), 1);
    EXPECT_EQ(indices(lastList()), (std::vector<int>{2, 0}));
    EXPECT_EQ(indices(model->cameraList()), (std::vector<int>{2, 0}));
    EXPECT_TRUE(model->getVynModelAtIndex(3));
    EXPECT_FALSE(model->getVynModelAtIndex(-1));
    EXPECT_FALSE(model->getVynModelAtIndex(4));
    EXPECT_FALSE(model->getColourModelAtIndex(4));

    // Listed cameras (devices 3 and 1) get periodic flush on and their defaults, the others off.
    ASSERT_TRUE(waitUntil([&] { return periodicFlushDevices(0) == std::set<int>{2, 4}; }));
    ASSERT_TRUE(waitUntil([&] { return periodicFlushDevices(1) == std::set<int>{1, 3}; }));
    ASSERT_TRUE(session->waitForCommands(2));
    std::set<int> defaulted;
    for (const Command& c : session->commands())
        defaulted.insert(c.device);
    EXPECT_EQ(defaulted, (std::set<int>{1, 3}));
}

TEST_F(CameraControlModelSim, HostileStoredMappingsGiveNoCamera)
{
    mapButtons({0});
    settings->setValue(Settings::makeKey(productId, 1), "-2147483648");
    settings->setValue(Settings::makeKey(productId, 2), "99999999999999999999");
    settings->setValue(Settings::makeKey(productId, 3), "two");          // falls back to button 3
    settings->setValue(Settings::makeCameraMappingKey(productId, 3), true);
    settings->setValue(Settings::makeMappedCameraModelName(productId, 3), "No Such Camera\n<b>x</b>");
    connectModel();
    ASSERT_EQ(listSpy->count(), 1);
    const std::vector<int> got = indices(lastList());
    EXPECT_EQ(got.front(), 0);
    for (int i : got)
        EXPECT_TRUE(i >= 0 && i < 4);
}

TEST_F(CameraControlModelSim, ABurstOfMappingChangesRebuildsOnce)
{
    mapButtons({0, 1});
    connectModel();
    ASSERT_EQ(listSpy->count(), 1);
    settings->setButtonExternalInput(productId, 2, 3);
    settings->setButtonCameraMapped(productId, 2, generic(), false);
    settings->setButtonExternalInput(productId, 3, 2);
    settings->setButtonCameraMapped(productId, 3, generic(), false);
    ASSERT_TRUE(waitUntil([&] { return listSpy->count() >= 2; }));
    settle(100);
    EXPECT_EQ(listSpy->count(), 2);
    EXPECT_EQ(indices(lastList()), (std::vector<int>{0, 1, 3, 2}));
}

TEST_F(CameraControlModelSim, AnEmptyResultMapsButtonZeroOnceAndRebuilds)
{
    mapButtons({0});
    settings->setValue(Settings::makeCameraMappingKey(productId, 0), false);
    settings->setValue(Settings::makeMappedCameraModelName(productId, 0), Settings::kCameraModelNameNone);
    QSignalSpy mapped(settings, &Settings::buttonCameraMappedChanged);
    connectModel();
    EXPECT_EQ(listSpy->count(), 0);
    EXPECT_EQ(settings->getButtonCameraMapped(productId, 0), generic());
    ASSERT_TRUE(waitUntil([&] { return listSpy->count() == 1; }));
    EXPECT_EQ(indices(lastList()), (std::vector<int>{0}));
    EXPECT_EQ(mapped.count(), 1);

    // Nothing left to map: no camera, and no endless rebuilding.
    model.reset();
    mapButtons({});
    mapped.clear();
    connectModel();
    settle(100);
    EXPECT_EQ(listSpy->count(), 0);
    EXPECT_EQ(mapped.count(), 0);
}

TEST_F(CameraControlModelSim, SelectionRoutesToThePreviewOutputAndItsSourceSelects)
{
    settings->setCameraPreviewOutputAux(productId, kFirstAux + 1);
    mapButtons({0, 1, 2, 3});
    connectModel();
    CameraControlMonitorModel* monitor = model->monitorModel();
    ASSERT_TRUE(monitor && monitor->hasAuxOutput());
    EXPECT_EQ(monitor->cameraCount(), 4);
    EXPECT_FALSE(monitor->isCameraRoutable(3));
    EXPECT_TRUE(monitor->isAuxIndexValid(1));
    EXPECT_FALSE(monitor->isAuxIndexValid(2));

    session->sim().ClearRecording();
    model->getVynModelAtIndex(2)->setSelected(true);
    ASSERT_TRUE(waitUntil([&] { return !auxRoutes().empty(); }));
    EXPECT_EQ(auxRoutes().front(), 1 * 100000 + 3); // second output, input 3
    EXPECT_EQ(model->selectedCamera(), model->getVynModelAtIndex(2).data());

    // The output's reported source (input 2 chosen at the switcher's side) selects camera 1.
    IVynSwitcherInputAux* second = nullptr;
    {
        COMPtr<IVynSwitcherInputIterator> it;
        ASSERT_EQ(session->root()->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()), S_OK);
        IVynSwitcherInput* in = nullptr;
        ASSERT_EQ(it->GetById(kFirstAux + 1, &in), S_OK);
        auto input = COMPtr<IVynSwitcherInput>::adopt(in);
        ASSERT_EQ(input->QueryInterface(IID_IVynSwitcherInputAux, reinterpret_cast<LPVOID*>(&second)), S_OK);
    }
    auto aux = COMPtr<IVynSwitcherInputAux>::adopt(second);
    ASSERT_EQ(aux->SetInputSource(2), S_OK);
    ASSERT_TRUE(waitUntil([&] { return model->getVynModelAtIndex(1)->selected(); }));
    EXPECT_FALSE(model->getVynModelAtIndex(2)->selected());
    EXPECT_EQ(model->selectedCamera(), model->getVynModelAtIndex(1).data());

    // A camera the output cannot show is selected but not routed; a flush does not re-route.
    // (The selection above routed camera 1 again: that command is in before the recording goes.)
    ASSERT_TRUE(session->commandsArrived());
    session->sim().ClearRecording();
    model->getVynModelAtIndex(3)->setSelected(true);
    model->flush();
    settle(100);
    EXPECT_TRUE(auxRoutes().empty());

    // The settings retarget the model at once: the first output, then none.
    QSignalSpy target(monitor, &CameraControlMonitorModel::previewOutputAuxChanged);
    QSignalSpy preview(monitor, &CameraControlMonitorModel::previewCameraChanged);
    settings->setCameraPreviewOutputAux(productId, kFirstAux);
    ASSERT_EQ(target.count(), 1);
    EXPECT_EQ(target.last().at(0).toInt(), int(kFirstAux));
    ASSERT_TRUE(waitUntil([&] { return preview.count() >= 1; }));
    model->getVynModelAtIndex(0)->setSelected(true);
    ASSERT_TRUE(waitUntil([&] { return !auxRoutes().empty(); }));
    EXPECT_EQ(auxRoutes().back(), 0 * 100000 + 1);
    preview.clear();
    settings->setCameraPreviewOutputAux(productId, -1);
    EXPECT_EQ(target.last().at(0).toInt(), -1);
    EXPECT_FALSE(monitor->hasAuxOutput());
    EXPECT_EQ(monitor->cameraCount(), 4);
    settle(50);
    EXPECT_EQ(preview.count(), 0);
}

TEST_F(CameraControlModelSim, TallyAndShortNamesReachTheCameraModelsByIndex)
{
    mapButtons({0, 1, 2, 3});
    connectModel();
    CameraControlVynModel* cam3 = model->getVynModelAtIndex(3).data();
    QSignalSpy names(cam3, &CameraControlCameraModel::nameChanged);
    QSignalSpy onAir(cam3, &CameraControlCameraModel::onAirChanged);
    model->flush();
    ASSERT_TRUE(waitUntil([&] { return names.count() >= 1 && onAir.count() >= 1; }));
    EXPECT_EQ(names.last().at(0).toString(), QStringLiteral("CAM4"));

    // A name changed on input 4 reaches camera 3 only.
    QSignalSpy names0(model->getVynModelAtIndex(0).data(), &CameraControlCameraModel::nameChanged);
    names.clear();
    COMPtr<IVynSwitcherInputIterator> it;
    ASSERT_EQ(session->root()->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()), S_OK);
    IVynSwitcherInput* in = nullptr;
    ASSERT_EQ(it->GetById(4, &in), S_OK);
    auto input = COMPtr<IVynSwitcherInput>::adopt(in);
    CFStringRef name = nullptr;
    VynstringAllocateFromQString(&name, QStringLiteral("LEFT"));
    ASSERT_EQ(input->SetShortName(name), S_OK);
    CFRelease(name);
    ASSERT_TRUE(waitUntil([&] { return names.count() >= 1; }));
    EXPECT_EQ(names.last().at(0).toString(), QStringLiteral("LEFT"));
    EXPECT_EQ(names0.count(), 0);
}

TEST_F(CameraControlModelSim, CopyAndPasteSendTheCameraValuesAndSkipLockedCameras)
{
    mapButtons({0, 1, 2});
    connectModel();
    // The listed cameras' defaults have arrived (device 1 reports its gain in ISO only).
    for (uint32_t device : {1u, 2u, 3u})
        ASSERT_TRUE(session->waitForCached(device, 8, 6));
    settle(100);
    QSignalSpy content(model.get(), &CameraControlModel::copyBufferHasContentChanged);
    // Camera 3 never reported its values: the buffer stays empty, pasting sends nothing.
    model->copySettings(3);
    EXPECT_FALSE(model->copyBufferHasContent());
    session->sim().ClearRecording();
    model->pasteSettings(1);
    model->pasteSettingsToAll();
    settle(100);
    EXPECT_TRUE(session->commands().empty());

    // Camera 2 reports a marked exposure; its values are copied.
    ASSERT_TRUE(session->waitForCached(3, 1, 5));
    session->report(3, 1, 5, sim::kCameraInt32, {1234});
    auto reader = QSharedPointer<APICameraControl>::create(session->camera());
    ASSERT_TRUE(waitUntil([&] {
        int32_t e = 0;
        return reader->getExposure(3, &e) && e == 1234;
    }));
    model->copySettings(2);
    ASSERT_TRUE(model->copyBufferHasContent());
    EXPECT_TRUE(content.last().at(0).toBool());

    session->sim().ClearRecording();
    model->pasteSettings(3);
    ASSERT_TRUE(session->waitForCommands(12));
    std::vector<std::string> order;
    for (const Command& c : session->commands()) {
        EXPECT_EQ(c.device, 4);
        if (order.empty() || order.back() != c.address())
            order.push_back(c.address());
        if (c.address() == "1.5")
            EXPECT_EQ(c.values, std::vector<int64_t>{1234});
    }
    // Gain in decibels and its ISO form, ND filter, white balance, exposure, lift, gamma, gain,
    // offset, contrast, luma mix, colour adjust.
    EXPECT_EQ(order, (std::vector<std::string>{"1.13", "1.1", "1.16", "1.2", "1.5", "8.0", "8.1", "8.2", "8.3", "8.4",
                                               "8.5", "8.6"}));

    // Paste to all: the listed cameras 0, 1, 2 except the locked camera 1.
    model->getVynModelAtIndex(1)->setLocked(true);
    session->sim().ClearRecording();
    model->pasteSettingsToAll();
    ASSERT_TRUE(session->waitForCommands(24));
    settle(100);
    std::set<int> devices;
    for (const Command& c : session->commands())
        devices.insert(c.device);
    EXPECT_EQ(devices, (std::set<int>{1, 3}));
    EXPECT_TRUE(model->copyBufferHasContent());
}

TEST_F(CameraControlModelSim, PanelSteppingWalksAllCamerasWithoutWrapping)
{
    mapButtons({2});
    connectModel();
    using M = CameraControlModel;
    auto step = [&](bool right) {
        QMetaObject::invokeMethod(model.get(), right ? "onPanelSelectNextCameraRight" : "onPanelSelectNextCameraLeft");
        return model->selectedCamera() ? model->selectedCamera()->inputIndex() : -1;
    };
    (void)sizeof(M);
    EXPECT_EQ(step(false), 0); // none selected: camera 0
    EXPECT_EQ(step(false), 0);
    EXPECT_EQ(step(true), 1);
    EXPECT_EQ(step(true), 2);
    EXPECT_EQ(step(true), 3); // not only the listed camera
    EXPECT_EQ(step(true), 3);
    EXPECT_EQ(model->getSelectedColourModel(), model->getColourModelAtIndex(3));
    int selectedCount = 0;
    for (int i = 0; i < 4; ++i)
        selectedCount += model->getVynModelAtIndex(i)->selected();
    EXPECT_EQ(selectedCount, 1);
}

TEST_F(CameraControlModelSim, PanelInputReachesTheSelectedCamerasModels)
{
    mapButtons({0, 1});
    connectModel();
    ASSERT_TRUE(session->waitForCached(2, 8, 4));
    ASSERT_TRUE(session->waitForCached(2, 0, 2));
    settle(50);
    model->getVynModelAtIndex(1)->setSelected(true);
    session->sim().ClearRecording();
    QMetaObject::invokeMethod(model.get(), "onPanelContrastChangedIncremental", Q_ARG(double, 0.1));
    QMetaObject::invokeMethod(model.get(), "onPanelIrisChangedIncremental", Q_ARG(double, -0.1));
    ASSERT_TRUE(waitUntil([&] {
        bool contrast = false, iris = false;
        for (const Command& c : session->commands()) {
            contrast |= c.device == 2 && c.address() == "8.4";
            iris |= c.device == 2 && c.address() == "0.2";
        }
        return contrast && iris;
    }));
}

TEST_F(CameraControlModelSim, DisconnectingEmptiesListBufferAndSelection)
{
    mapButtons({0, 1});
    // The switcher reads what follows camera 2's gain late: the defaults sent after it are still
    // on their way when the relay holds the gain.
    session->sim().HoldReadsAfter(
        [](const sim::RecordedAtom& a) {
            const Command c = decodeCommand(a);
            return a.code == sim::FourCC("CCmd") && c.device == 2 && c.address() == "8.6";
        },
        sim::Millis(300));
    connectModel();
    ASSERT_TRUE(session->waitForCached(2, 8, 6));
    ASSERT_TRUE(waitUntil([&] {
        model->copySettings(1);
        return model->copyBufferHasContent();
    }));
    model->getVynModelAtIndex(0)->setSelected(true);
    QSignalSpy content(model.get(), &CameraControlModel::copyBufferHasContentChanged);
    listSpy->clear();
    model->setSwitcher(nullptr);
    ASSERT_EQ(listSpy->count(), 1);
    EXPECT_TRUE(lastList().isEmpty());
    ASSERT_GE(content.count(), 1);
    EXPECT_FALSE(content.last().at(0).toBool());
    EXPECT_FALSE(model->copyBufferHasContent());
    EXPECT_EQ(model->selectedCamera(), nullptr);
    EXPECT_FALSE(model->getVynModelAtIndex(0));
    ASSERT_TRUE(session->commandsArrived()); // what the model sent while bound is in
    session->sim().ClearRecording();
    QMetaObject::invokeMethod(model.get(), "onPanelSelectNextCameraRight");
    QMetaObject::invokeMethod(model.get(), "onPanelHueChangedIncremental", Q_ARG(double, 0.2));
    model->pasteSettingsToAll();
    settle(100);
    EXPECT_TRUE(session->commands().empty());
    EXPECT_EQ(listSpy->count(), 1);
}

TEST_F(CameraControlModelSim, ANewSwitcherStartsWithAnEmptyListAnnouncedFirst)
{
    mapButtons({0, 1});
    connectModel();
    listSpy->clear();
    model->setSwitcher(session->root());
    ASSERT_EQ(listSpy->count(), 2);
    EXPECT_TRUE(listSpy->at(0).at(0).value<CameraList>().isEmpty());
    EXPECT_EQ(indices(lastList()), (std::vector<int>{0, 1}));
}

TEST(CameraControlModelWithoutCameraControl, LeavesCameraControlEmpty)
{
    testsupport::sharedApp("test_camera_control_model_sim");
    qRegisterMetaType<CameraList>("QList<QSharedPointer<CameraControlCameraModel> >");
    testsupport::SimSession plain(sim::Topology::T0(4));
    ASSERT_TRUE(plain.ok()) << plain.error();
    CameraControlModel model(nullptr, false);
    QSignalSpy lists(&model, &CameraControlModel::cameraListChanged);
    model.setSwitcher(plain.root());
    EXPECT_EQ(lists.count(), 0);
    EXPECT_TRUE(model.cameraList().isEmpty());
    EXPECT_FALSE(model.getVynModelAtIndex(0));
    EXPECT_FALSE(model.monitorModel());
    model.flush();
    model.copySettings(0);
    EXPECT_FALSE(model.copyBufferHasContent());
    QMetaObject::invokeMethod(&model, "onPanelSelectNextCameraRight");
    EXPECT_EQ(model.selectedCamera(), nullptr);
    // Letting go of the switcher announces the empty list even when there was none.
    model.setSwitcher(nullptr);
    ASSERT_EQ(lists.count(), 1);
    EXPECT_TRUE(lists.at(0).at(0).value<CameraList>().isEmpty());
}

} // namespace
