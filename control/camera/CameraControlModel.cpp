/*
 * Builds a lens model and a colour model for each external input of the current switcher,
 * publishes the list of cameras mapped to buttons, and routes a hardware panel's changes to the
 * selected camera. One index ties together the input, its lens model and its colour model.
 * setSwitcher tears everything down before it builds anew; later changes of the button settings
 * only rebuild the list, through a short timer. Selection always travels through a lens model's
 * selectedChanged signal, which sets m_selected, clears the other lenses and moves the preview.
 * The panel controller runs on its own thread and reaches this object through queued connections
 * only.
 */
#include "CameraControlModel.h"
#include "ButtonMappingPreferences.h"
#include "CameraCapabilities.h"
#include "ExternalInputs.h"
#include "QuillonPanelAPIController.h"
#include "Settings.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherPrivate.h"

#include <QCoreApplication>
#include <QThread>

#include <stdexcept>


const QList<uint32_t> CameraControlModel::kSupportedPanels = {VynFourCC("mxqe")};
// The application object owns the instance and deletes it; the QPointer then turns null by itself
// instead of dangling.
QPointer<CameraControlModel> CameraControlModel::s_instance;

CameraControlModel* CameraControlModel::getInstance()
{
    if (!s_instance)
        s_instance = new CameraControlModel(QCoreApplication::instance());
    return s_instance;
}

// For callers that must not create the model: null until getInstance has run, and again once the
// instance is gone.
CameraControlModel* CameraControlModel::existingInstance() { return s_instance.data(); }

bool CameraControlModel::camerasReported(IVynSwitcher* switcher) const
{
    // A pending rebuild counts as not reported, because the list may be about to change.
    if (!switcher || m_switcher.get() != switcher || !m_api || m_rebuildTimer.isActive())
        return false;
    // Lenses outside the list are passed over, since flushCameraList requests defaults only for
    // listed ones. With an empty list the answer is true.
    for (const QSharedPointer<CameraControlVynModel>& lens : m_lensModels)
        if (m_cameraList.contains(lens) && !m_api->reportsDefaults(uint32_t(lens->deviceIndex())))
            return false;
    return true;
}

CameraControlModel::CameraControlModel(QObject* parent, bool connectPanel, std::chrono::milliseconds panelIgnoreInput)
    : QObject(parent)
{
    // Each settings signal restarts the timer, so a burst ends in one rebuild: signals at 0, 5 and
    // 10 ms give a single flush at about 25 ms.
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(15);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &CameraControlModel::flushCameraList);
    m_panelThread = new QThread(this);
    emit copyBufferHasContentChanged(false);
    Settings* settings = Settings::getInstance();
    // QTimer::start is overloaded; the form without an interval is named so that the 15 ms set
    // above stays in force.
    connect(settings, &Settings::buttonExternalInputChanged, &m_rebuildTimer, qOverload<>(&QTimer::start));
    connect(settings, &Settings::buttonCameraMappedChanged, &m_rebuildTimer, qOverload<>(&QTimer::start));
    if (connectPanel)
        connectToPanel(panelIgnoreInput);
}

CameraControlModel::~CameraControlModel()
{
    // The controller's run executes on the panel thread, and quit takes effect only when that
    // thread is back in its event loop, so stop has to come first.
    if (m_panel)
        m_panel->stop();
    m_panelThread->quit();
    m_panelThread->wait();
    // Deleted only after wait, when its thread has ended and can no longer be using it. Without a
    // panel the pointer is null and the thread was never started, and these steps do nothing.
    delete m_panel;
    m_panel = nullptr;
    setSwitcher(nullptr);
}

void CameraControlModel::connectToPanel(std::chrono::milliseconds ignoreInput)
{
    // The panel is connected once; the ignoreInput of a later call has no effect.
    if (m_panel)
        return;
    m_panel = new QuillonPanelAPIController(kSupportedPanels, nullptr, nullptr, nullptr,
                                            std::chrono::milliseconds(1000), ignoreInput);
    // Only an object without a parent can be moved to another thread, so the controller is not a
    // child of this model and the destructor has to delete it.
    m_panel->moveToThread(m_panelThread);
    using C = QuillonPanelAPIController;
    using M = CameraControlModel;
    // Queued delivery runs the slots on this object's thread, so the panel thread never touches
    // the models. A change applies to the camera selected when it is delivered, not when it was
    // emitted.
    const auto q = Qt::QueuedConnection;
    connect(m_panel, &C::liftAdjustChangedRGBYIncremental, this, &M::onPanelLiftAdjustChangedRGBYIncremental, q);
    connect(m_panel, &C::gammaAdjustChangedRGBYIncremental, this, &M::onPanelGammaAdjustChangedRGBYIncremental, q);
    connect(m_panel, &C::gainAdjustChangedRGBYIncremental, this, &M::onPanelGainAdjustChangedRGBYIncremental, q);
    connect(m_panel, &C::liftAdjustChangedIncremental, this, &M::onPanelLiftAdjustChangedIncremental, q);
    connect(m_panel, &C::gammaAdjustChangedIncremental, this, &M::onPanelGammaAdjustChangedIncremental, q);
    connect(m_panel, &C::gainAdjustChangedIncremental, this, &M::onPanelGainAdjustChangedIncremental, q);
    connect(m_panel, &C::resetLift, this, &M::onPanelResetLift, q);
    connect(m_panel, &C::resetGamma, this, &M::onPanelResetGamma, q);
    connect(m_panel, &C::resetGain, this, &M::onPanelResetGain, q);
    connect(m_panel, &C::resetContrast, this, &M::onPanelResetContrast, q);
    connect(m_panel, &C::resetHue, this, &M::onPanelResetHue, q);
    connect(m_panel, &C::resetSaturation, this, &M::onPanelResetSaturation, q);
    connect(m_panel, &C::resetLumaMix, this, &M::onPanelResetLumaMix, q);
    connect(m_panel, &C::selectNextCameraLeft, this, &M::onPanelSelectNextCameraLeft, q);
    connect(m_panel, &C::selectNextCameraRight, this, &M::onPanelSelectNextCameraRight, q);
    connect(m_panel, &C::contrastChangedIncremental, this, &M::onPanelContrastChangedIncremental, q);
    connect(m_panel, &C::irisChangedIncremental, this, &M::onPanelIrisChangedIncremental, q);
    connect(m_panel, &C::saturationChangedIncremental, this, &M::onPanelSaturationChangedIncremental, q);
    connect(m_panel, &C::hueChangedIncremental, this, &M::onPanelHueChangedIncremental, q);
    connect(m_panel, &C::lumaMixChangedIncremental, this, &M::onPanelLumaMixChangedIncremental, q);
    // The controller lives on the new thread, so run executes there. The connection has to exist
    // before start, or the signal could be missed.
    connect(m_panelThread, &QThread::started, m_panel, &C::run);
    m_panelThread->start(QThread::InheritPriority);
}

// The empty list is emitted if cameras were listed or if announce is set. Going from a switcher
// with two cameras to another one emits it; going from none to a first switcher does not.
void CameraControlModel::clearSwitcher(bool announce)
{
    // A rebuild still waiting was asked for on behalf of the old switcher.
    m_rebuildTimer.stop();
    // Reset while the lens models still exist, so slots run by the signals below find no selected
    // camera rather than one about to go.
    m_selected = nullptr;
    // The models receive the wrapper's signals, emitted on the library's thread: those end before
    // any model goes. The list and the models hold the wrapper: they go before it.
    if (m_api)
        m_api->stopNotifications();
    const bool hadCameras = !m_cameraList.isEmpty();
    m_cameraList.clear();
    if (hadCameras || announce)
        emit cameraListChanged(m_cameraList);
    // Receivers have been given the empty list by now, so they can drop their references before
    // the models are let go here.
    m_lensModels.clear();
    m_colourModels.clear();
    m_monitor.reset();
    m_api.reset();
    m_copyBufferHasContent = false;
    emit copyBufferHasContentChanged(false);
    // The wrapper, the monitor and the lens models were all built on the switcher, so its
    // reference is given up last.
    m_switcher = {};
}

void CameraControlModel::setSwitcher(IVynSwitcher* switcher)
{
    // Letting go of the switcher always announces the empty list.
    clearSwitcher(!switcher);
    if (!switcher)
        return;
    COMPtr<IVynSwitcherCameraControl> camera;
    // A switcher without this interface is not kept: m_switcher stays null and there are no
    // models, as with no switcher at all.
    if (!camera.queryFrom(switcher, IID_IVynSwitcherCameraControl))
        return;
    const int count = ExternalInputs::list(switcher).size();

    auto api = QSharedPointer<APICameraControl>::create(camera.get());
    auto monitor = QSharedPointer<CameraControlMonitorModel>::create(switcher, nullptr);
    // Built in local variables first, because a lens constructor may throw. If the fourth of eight
    // does, the three finished ones are freed on return and the members stay in their cleared
    // state.
    QList<QSharedPointer<CameraControlVynModel>> lensModels;
    try {
        for (int k = 0; k < count; ++k)
            lensModels.append(QSharedPointer<CameraControlVynModel>::create(k, switcher, api, nullptr));
    } catch (const std::exception&) {
        return; // no private interface or product id: no camera control for this switcher
    }
    m_api = api;
    m_monitor = monitor;
    m_switcher = COMPtr<IVynSwitcher>(switcher);
    // Lens and colour models are appended in the same pass, so equal indices mean the same camera;
    // getSelectedColourModel relies on this.
    for (int k = 0; k < count; ++k) {
        CameraControlVynModel* lens = lensModels[k].data();
        connect(lens, &CameraControlCameraModel::selectedChanged, this, &CameraControlModel::onModelSelected);
        connect(lens, &CameraControlVynModel::monitorFlushRequest, monitor.data(), &CameraControlMonitorModel::flush);
        connect(monitor.data(), &CameraControlMonitorModel::cameraOnAirChanged, lens, &CameraControlCameraModel::setOnAir);
        connect(monitor.data(), &CameraControlMonitorModel::cameraNameChanged, lens, &CameraControlCameraModel::setName);
        connect(monitor.data(), &CameraControlMonitorModel::previewCameraChanged, lens,
                &CameraControlCameraModel::setPreview);
        m_lensModels.append(lensModels[k]);
        m_colourModels.append(QSharedPointer<CameraControlColourModel>::create(k, api));
    }
    // Called directly instead of through the timer, so the first list does not wait for the 15 ms.
    flushCameraList();
}

QSharedPointer<CameraControlVynModel> CameraControlModel::getVynModelAtIndex(int index) const
{
    // Any int may be passed; an index out of range gives a null pointer, which callers have to
    // test.
    return index >= 0 && index < m_lensModels.size() ? m_lensModels[index] : nullptr;
}

QSharedPointer<CameraControlColourModel> CameraControlModel::getColourModelAtIndex(int index) const
{
    return index >= 0 && index < m_colourModels.size() ? m_colourModels[index] : nullptr;
}

QSharedPointer<CameraControlColourModel> CameraControlModel::getSelectedColourModel() const
{
    return m_selected ? getColourModelAtIndex(m_selected->inputIndex()) : nullptr;
}

CameraControlColourModel* CameraControlModel::selectedColour() const
{
    // The temporary shared pointer ends here, but m_colourModels still holds the model, so the raw
    // pointer stays good until the switcher is cleared.
    return getSelectedColourModel().data();
}

void CameraControlModel::setCopyBufferHasContent(bool hasContent)
{
    m_copyBufferHasContent = hasContent;
    emit copyBufferHasContentChanged(hasContent);
}

void CameraControlModel::flushCameraList()
{
    QList<QSharedPointer<CameraControlCameraModel>> list;
    const int buttons = ButtonMappingPreferences::getNumButtonsToConfigure(m_switcher.get());
    COMPtr<IVynSwitcherPrivate> priv;
    uint32_t productId = 0;
    // Without a switcher or a product id the settings cannot be looked up; the list then stays
    // empty and is announced as such below.
    if (m_switcher && priv.queryFrom(m_switcher.get(), IID_IVynSwitcherPrivate) &&
        priv->GetProductId(&productId) == S_OK) {
        Settings* settings = Settings::getInstance();
        // The list follows the order of the buttons, not of the inputs. Buttons mapped to inputs
        // 3, 1 and 3 give cameras 3 and 1, the repeat being dropped.
        for (int b = 0; b < buttons; ++b) {
            const int input = settings->getButtonExternalInput(productId, b);
            // Leaves out buttons without an input (-1) and inputs that have no lens model.
            if (input < 0 || input >= m_lensModels.size())
                continue;
            const QSharedPointer<CameraControlCameraModel> camera = m_lensModels[input];
            // "None" hides the camera for this button only; another button with the same input can
            // still list it.
            if (list.contains(camera) || settings->getButtonCameraMapped(productId, b) == Settings::kCameraModelNameNone)
                continue;
            list.append(camera);
        }
        // An empty result is not published. If button 0 has an input, mapping it to the generic
        // camera makes the settings announce a change, and the timer brings control back here with
        // a camera to list.
        if (list.isEmpty()) {
            // Only a real change: the store announces even a mapping it keeps at "None" (button 0
            // without an input), which would rebuild for ever.
            const QString generic = QString::fromUtf8(
                CameraControl::kCameraCapabilites.at(CameraControl::kVynCameraTypeGeneric).fullName);
            if (buttons > 0 && settings->getButtonExternalInput(productId, 0) != -1 &&
                settings->getButtonCameraMapped(productId, 0) != generic)
                settings->setButtonCameraMapped(productId, 0, generic, true);
            return;
        }
        // Goes over all lenses, not just the listed ones, so that a camera dropped from the list
        // has its periodic flush turned off. m_api needs no test, because setSwitcher sets it
        // whenever it sets m_switcher.
        for (const QSharedPointer<CameraControlVynModel>& lens : m_lensModels) {
            const bool listed = list.contains(lens);
            const uint32_t device = uint32_t(lens->deviceIndex());
            if (listed)
                m_api->setDefaults(device);
            m_api->setPeriodicFlush(device, listed);
        }
    }
    // Stored before the signal, so a slot that calls back, for instance into camerasReported,
    // meets the new list.
    m_cameraList = list;
    emit cameraListChanged(list);
}

void CameraControlModel::flush()
{
    if (!m_api || !m_monitor)
        return;
    // While this is set, a selectedChanged raised during the flush still updates m_selected but
    // does not move the monitor's preview.
    m_flushing = true;
    m_monitor->flush();
    for (const QSharedPointer<CameraControlVynModel>& lens : m_lensModels)
        lens->flush();
    emit copyBufferHasContentChanged(m_copyBufferHasContent);
    m_flushing = false;
}

void CameraControlModel::onModelSelected(bool selected)
{
    // A deselection changes nothing, so m_selected keeps the last chosen camera. It also ends the
    // nested calls that setSelected(false) below sets off.
    if (!selected)
        return;
    // sender() is valid only in a slot run by a signal. Called directly, this would set m_selected
    // to null and deselect every lens.
    m_selected = qobject_cast<CameraControlCameraModel*>(sender());
    for (const QSharedPointer<CameraControlVynModel>& lens : m_lensModels)
        if (lens.data() != m_selected && lens->selected())
            lens->setSelected(false);
    // The preview follows a selection made outside a flush.
    if (m_selected && !m_flushing && m_monitor)
        m_monitor->setPreviewCamera(m_selected->inputIndex());
}

void CameraControlModel::selectCamera(int index)
{
    if (index < 0 || index >= m_lensModels.size())
        return;
    // m_selected is not set here; the lens's signal brings onModelSelected to do that and to
    // deselect the others.
    m_lensModels[index]->setSelected(true);
}

void CameraControlModel::onPanelSelectNextCameraLeft()
{
    if (m_lensModels.isEmpty())
        return;
    // Without a selection the first camera is taken. From camera 0 this asks for -1, which
    // selectCamera ignores, so there is no wrap to the far end.
    selectCamera(m_selected ? m_selected->inputIndex() - 1 : 0);
}

void CameraControlModel::onPanelSelectNextCameraRight()
{
    if (m_lensModels.isEmpty())
        return;
    // Of eight cameras, a step right from index 7 asks for 8 and is likewise ignored.
    selectCamera(m_selected ? m_selected->inputIndex() + 1 : 0);
}

// ---- copy and paste ---------------------------------------------------------------------------

void CameraControlModel::copySettings(int srcIndex)
{
    if (srcIndex < 0 || srcIndex >= m_lensModels.size() || !m_api)
        return;
    // The reads below overwrite the buffer field by field, so it is marked empty first: if one
    // fails, the mixture of old and new values cannot be pasted.
    setCopyBufferHasContent(false);
    const uint32_t d = uint32_t(m_lensModels[srcIndex]->deviceIndex());
    CopyBuffer& b = m_copyBuffer;
    APICameraControl& a = *m_api;
    // The chain stops at the first read that fails, and the buffer is offered only when all have
    // succeeded.
    const bool ok = a.getSensorGainInDecibels(d, &b.gainDb) && a.getSensorNDFilter(d, &b.ndFilter) &&
                    a.getManualWhiteBalance(d, &b.whiteBalance, &b.tint) && a.getExposure(d, &b.exposure) &&
                    a.getLiftAdjust(d, &b.lift[0], &b.lift[1], &b.lift[2], &b.lift[3]) &&
                    a.getGammaAdjust(d, &b.gamma[0], &b.gamma[1], &b.gamma[2], &b.gamma[3]) &&
                    a.getGainAdjust(d, &b.gain[0], &b.gain[1], &b.gain[2], &b.gain[3]) &&
                    a.getOffsetAdjust(d, &b.offset[0], &b.offset[1], &b.offset[2], &b.offset[3]) &&
                    a.getContrastAdjust(d, &b.pivot, &b.adjust) && a.getLumaContrib(d, &b.lumaMix) &&
                    a.getColourAdjust(d, &b.hue, &b.saturation);
    if (ok)
        setCopyBufferHasContent(true);
}

void CameraControlModel::pasteSettings(int destIndex)
{
    if (!m_copyBufferHasContent || destIndex < 0 || destIndex >= m_lensModels.size() || !m_api)
        return;
    // The wrapper is addressed by device index, the model lists by input index; the lens model
    // translates between them.
    const uint32_t d = uint32_t(m_lensModels[destIndex]->deviceIndex());
    const CopyBuffer& b = m_copyBuffer;
    APICameraControl& a = *m_api;
    // The setters run in the order of the reads in copySettings. The first one to return false
    // ends the chain, and those before it have already been sent.
    a.setSensorGain(d, b.gainDb) && a.setSensorNDFilter(d, b.ndFilter) &&
        a.setManualWhiteBalance(d, b.whiteBalance, b.tint) && a.setExposure(d, b.exposure) &&
        a.setLiftAdjust(d, b.lift[0], b.lift[1], b.lift[2], b.lift[3]) &&
        a.setGammaAdjust(d, b.gamma[0], b.gamma[1], b.gamma[2], b.gamma[3]) &&
        a.setGainAdjust(d, b.gain[0], b.gain[1], b.gain[2], b.gain[3]) &&
        a.setOffsetAdjust(d, b.offset[0], b.offset[1], b.offset[2], b.offset[3]) &&
        a.setContrastAdjust(d, b.pivot, b.adjust) && a.setLumaContrib(d, b.lumaMix) &&
        a.setColourAdjust(d, b.hue, b.saturation);
}

void CameraControlModel::pasteSettingsToAll()
{
    if (!m_copyBufferHasContent)
        return;
    // A copy of the list, so that a rebuild set off during the pastes cannot change what is being
    // iterated.
    const QList<QSharedPointer<CameraControlCameraModel>> list = m_cameraList;
    // The lock is tested here and not in pasteSettings, so a paste to a single index ignores it.
    // The camera copied from is in the loop too if it is listed and unlocked.
    for (const QSharedPointer<CameraControlCameraModel>& camera : list)
        if (qobject_cast<CameraControlVynModel*>(camera.data()) && !camera->locked())
            pasteSettings(camera->inputIndex());
}

// ---- panel routing ----------------------------------------------------------------------------

#define IXOR_TO_COLOUR(call)                                                                       \
    if (CameraControlColourModel* c = selectedColour())                                            \
        c->call;

// The macro expands to a complete if statement with its own semicolon, which is why none follows
// it here. With no camera selected the panel's change is dropped.
void CameraControlModel::onPanelContrastChangedIncremental(double d) { IXOR_TO_COLOUR(userChangedContrastIncremental(d)) }
void CameraControlModel::onPanelSaturationChangedIncremental(double d) { IXOR_TO_COLOUR(userChangedSaturationIncremental(d)) }
void CameraControlModel::onPanelHueChangedIncremental(double d) { IXOR_TO_COLOUR(userChangedHueIncremental(d)) }
void CameraControlModel::onPanelLumaMixChangedIncremental(double d) { IXOR_TO_COLOUR(userChangedLumaMixIncremental(d)) }
void CameraControlModel::onPanelLiftAdjustChangedRGBYIncremental(double r, double g, double b, double y)
{
    IXOR_TO_COLOUR(userChangedLiftRGBYIncremental(r, g, b, y))
}
void CameraControlModel::onPanelGammaAdjustChangedRGBYIncremental(double r, double g, double b, double y)
{
    IXOR_TO_COLOUR(userChangedGammaRGBYIncremental(r, g, b, y))
}
void CameraControlModel::onPanelGainAdjustChangedRGBYIncremental(double r, double g, double b, double y)
{
    IXOR_TO_COLOUR(userChangedGainRGBYIncremental(r, g, b, y))
}
void CameraControlModel::onPanelLiftAdjustChangedIncremental(double y, double cb, double cr)
{
    IXOR_TO_COLOUR(userChangedLiftIncremental(y, cb, cr))
}
void CameraControlModel::onPanelGammaAdjustChangedIncremental(double y, double cb, double cr)
{
    IXOR_TO_COLOUR(userChangedGammaIncremental(y, cb, cr))
}
void CameraControlModel::onPanelGainAdjustChangedIncremental(double y, double cb, double cr)
{
    IXOR_TO_COLOUR(userChangedGainIncremental(y, cb, cr))
}
void CameraControlModel::onPanelResetLift(bool rgb, bool y) { IXOR_TO_COLOUR(userResetLift(rgb, y)) }
void CameraControlModel::onPanelResetGamma(bool rgb, bool y) { IXOR_TO_COLOUR(userResetGamma(rgb, y)) }
void CameraControlModel::onPanelResetGain(bool rgb, bool y) { IXOR_TO_COLOUR(userResetGain(rgb, y)) }
void CameraControlModel::onPanelResetContrast() { IXOR_TO_COLOUR(userResetContrast(false, true)) }
// Hue and saturation share one reset call with a flag for each: (true, false) resets hue, (false,
// true) resets saturation.
void CameraControlModel::onPanelResetHue() { IXOR_TO_COLOUR(userResetColourAdjust(true, false)) }
void CameraControlModel::onPanelResetSaturation() { IXOR_TO_COLOUR(userResetColourAdjust(false, true)) }
void CameraControlModel::onPanelResetLumaMix() { IXOR_TO_COLOUR(userResetLuminance()) }

#undef IXOR_TO_COLOUR

void CameraControlModel::onPanelIrisChangedIncremental(double delta)
{
    // Iris belongs to the lens model, unlike the other adjustments, which go to the colour model.
    // The shared pointer held here keeps the lens alive during the call and is null when nothing
    // is selected.
    if (QSharedPointer<CameraControlVynModel> lens = m_selected ? getVynModelAtIndex(m_selected->inputIndex()) : nullptr)
        lens->userChangedApertureIncremental(delta);
}
