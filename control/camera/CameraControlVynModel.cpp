/*
 * Stands between the controls of one camera and the device interface. User calls go out with the
 * device number, and the interface's change signals are filtered by that number and emitted again
 * for the controls, so most values shown are those the device reported. Aperture takes a longer
 * way, through a synchronised variable guarded by its mutex, with conversion between the 0..1
 * control range and f-stops; coarse aperture is only stored here, under a mutex of its own.
 * Without an interface the user calls send nothing to a device.
 */
#include "CameraControlVynModel.h"

#include "CameraCapabilities.h"
#include "Settings.h"
#include "VynSwitcherPrivate.h"

#include <cmath>
#include <stdexcept>

// ---- camera list entry ------------------------------------------------------------------------

void CameraControlCameraModel::flush()
{
    // Emits without comparing, unlike the setters, so a newly connected control learns the state
    // even when nothing has changed.
    emit selectedChanged(m_selected);
    emit lockedChanged(m_locked);
}

void CameraControlCameraModel::setSelected(bool selected)
{
    // Dropping an equal value is what ends the circle of control, model and control again.
    if (m_selected == selected)
        return;
    m_selected = selected;
    emit selectedChanged(selected);
}

void CameraControlCameraModel::setName(int cameraIndex, QString name)
{
    // Carries the index of the camera concerned; other cameras' names are ignored. The name is
    // passed on but not stored, so flush() cannot repeat it.
    if (cameraIndex == m_inputIndex)
        emit nameChanged(name);
}

void CameraControlCameraModel::setOnAir(int cameraIndex, bool onAir)
{
    if (cameraIndex == m_inputIndex)
        emit onAirChanged(onAir);
}

// Selection follows preview: for the model with index 2, setPreview(2) selects it and
// setPreview(3) deselects it.
void CameraControlCameraModel::setPreview(int cameraIndex) { setSelected(cameraIndex == m_inputIndex); }

void CameraControlCameraModel::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    emit lockedChanged(locked);
}

// ---- lens and sensor model --------------------------------------------------------------------

CameraControlVynModel::CameraControlVynModel(int cameraIndex, IVynSwitcher* switcher,
                                             QSharedPointer<APICameraControl> api, QObject* parent, int holdOffMs)
    : CameraControlCameraModel(parent), m_device(cameraIndex + 1), m_aperture(holdOffMs, 0.0, 0.0, 1.0),
      m_api(std::move(api))
{
    // Indices count from zero and device numbers from one, so camera 0 is device 1. Calls to the
    // interface use m_device, Settings uses the index.
    m_inputIndex = cameraIndex;
    if (m_api) {
        APICameraControl* w = m_api.data();
        connect(w, &APICameraControl::sensorGainChanged, this, &CameraControlVynModel::onSensorGainChanged);
        connect(w, &APICameraControl::sensorNDFilterChanged, this, &CameraControlVynModel::onSensorNDFilterChanged);
        // The tint is dropped here; userChangeManualWhiteBalance() reads it back from the
        // interface when it needs it.
        connect(w, &APICameraControl::manualWhiteBalanceChanged, this,
                [this](uint32_t d, int16_t temperature, int16_t) { onManualWhiteBalanceChanged(d, temperature); });
        connect(w, &APICameraControl::exposureChanged, this, &CameraControlVynModel::onSensorExposureChanged);
        connect(w, &APICameraControl::focusChanged, this, &CameraControlVynModel::onFocusChanged);
        connect(w, &APICameraControl::apertureFstopChanged, this, &CameraControlVynModel::onApertureFstopChanged);
        connect(w, &APICameraControl::zoomNormChanged, this, &CameraControlVynModel::onZoomNormChanged);
        connect(w, &APICameraControl::continuousZoomSpeedChanged, this,
                &CameraControlVynModel::onContinuousZoomSpeedChanged);
    }
    // Direct, so the value is sent inside the variable's own call and in the thread making it,
    // instead of being queued for this object's thread.
    connect(&m_aperture, QOverload<double>::of(&BaseSynchronisedVariable::readyToSend), this,
            &CameraControlVynModel::setAperture, Qt::DirectConnection);
    connect(&m_aperture, QOverload<double>::of(&BaseSynchronisedVariable::valueChanged), this,
            &CameraControlVynModel::apertureChanged, Qt::DirectConnection);

    IVynSwitcherPrivate* priv = nullptr;
    if (!switcher ||
        switcher->QueryInterface(IID_IVynSwitcherPrivate, reinterpret_cast<LPVOID*>(&priv)) != S_OK || !priv)
        throw std::runtime_error("CameraControlVynModel: failed to get private interface");
    const HRESULT r = priv->GetProductId(&m_productId);
    // Released before the result is checked, so the reference is given back on the throwing path
    // too.
    priv->Release();
    if (r != S_OK)
        throw std::runtime_error("CameraControlVynModel: failed to get Product Id");
    // Remembered so that flushUISetup() can tell a changed mapping from a mere repeat.
    m_mappedCameraModelName = Settings::getInstance()->getButtonCameraMapped(m_productId, cameraIndex);
}

CameraControlVynModel::~CameraControlVynModel() = default;

double CameraControlVynModel::apertureCoarse()
{
    QMutexLocker lock(&m_apertureCoarseMutex);
    return m_apertureCoarse;
}

void CameraControlVynModel::setApertureCoarse(double coarse)
{
    {
        QMutexLocker lock(&m_apertureCoarseMutex);
        m_apertureCoarse = coarse;
    }
    // Emitted after the mutex is released, so a directly connected slot can call apertureCoarse()
    // without meeting a held lock.
    emit apertureCoarseChanged(coarse);
}

// Two straight pieces that meet at f/5, with 1 as the open end: 1 gives f/1.5, 0.75 gives f/3.25,
// 0.5 gives f/5 and 0 gives f/10. Change it only together with its inverse below, or a reported
// aperture would move the control.
double CameraControlVynModel::normalisedToFstop(double n)
{
    const double y = 1 - n;
    return y < 0.5 ? 2 * y * 3.5 + 1.5 : 2 * (y - 0.5) * 5 + 5;
}

// The inverse: f/3.25 gives 0.75 and f/7.5 gives 0.25. Nothing is clamped, so f/11 gives -0.1.
double CameraControlVynModel::fstopToNormalised(double f)
{
    return f < 5 ? 1 - 0.5 * (f - 1.5) / 3.5 : 0.5 - 0.5 * (f - 5) / 5;
}

QVector<int> CameraControlVynModel::ndFilterSteps() { return {0, 2, 4, 6}; }

QVector<int> CameraControlVynModel::whiteBalanceSteps()
{
    QVector<int> v;
    // Both ends are included, which makes 151 steps.
    for (int t = 2500; t <= 10000; t += 50)
        v.push_back(t);
    return v;
}

// Exposure times in microseconds from the denominators of a second, longest first: 1/50 becomes
// 20000 and 1/2000 becomes 500.
QVector<qreal> CameraControlVynModel::shutterValues()
{
    QVector<qreal> v;
    for (int d : {24, 25, 30, 50, 60, 75, 90, 100, 120, 150, 180, 250, 360, 500, 725, 1000, 1450, 2000})
        v.push_back(1000000.0 / d);
    return v;
}

void CameraControlVynModel::flushUISetup()
{
    // Read afresh, since the mapping can change after construction. With no camera mapped nothing
    // is emitted and the remembered name stays, so going back to the same camera does not reset
    // its gain.
    const QString name = Settings::getInstance()->getButtonCameraMapped(m_productId, m_inputIndex);
    if (name == Settings::kCameraModelNameNone)
        return;
    using namespace CameraControl;
    // The generic row serves for any name that is not found in the table.
    const CameraCapability* row = &kCameraCapabilites.at(kVynCameraTypeGeneric);
    for (const auto& kv : kCameraCapabilites)
        if (name == QString::fromUtf8(kv.second.fullName)) {
            row = &kv.second;
            break;
        }
    // The initial gain is sent only when the mapped camera changes; otherwise every flush would
    // overwrite the gain the operator chose.
    if (name != m_mappedCameraModelName) {
        if (m_api)
            m_api->setSensorGain(uint32_t(m_device), row->initialGain);
        m_mappedCameraModelName = name;
    }
    QVector<int> gains;
    for (int8_t g : row->gainSteps)
        gains.push_back(g);
    emit sensorGainValuesChanged(gains);
    emit sensorNDFilterValuesChanged(ndFilterSteps());
    emit manualWhiteBalanceValuesChanged(whiteBalanceSteps());
    emit sensorExposureValuesChanged(shutterValues());
    emit framesPerSecondChanged(0);
}

// The lists of possible values go out before the interface is flushed, so a control knows its
// choices before a value reported in response has to be shown.
void CameraControlVynModel::flush()
{
    CameraControlCameraModel::flush();
    flushUISetup();
    emit apertureCoarseChanged(apertureCoarse());
    if (m_api)
        m_api->flush({uint32_t(m_device)});
    emit monitorFlushRequest();
}

void CameraControlVynModel::userChangeSensorGain(int value)
{
    // Clamped before narrowing: 200 becomes 127, where a bare cast would wrap it to -56.
    if (m_api)
        m_api->setSensorGain(uint32_t(m_device), int8_t(qBound(-128, value, 127)));
}

void CameraControlVynModel::userChangeSensorNDFilter(int value)
{
    if (m_api)
        m_api->setSensorNDFilter(uint32_t(m_device), double(value));
}

void CameraControlVynModel::userChangeManualWhiteBalance(int value)
{
    if (!m_api)
        return;
    // The interface sets temperature and tint together, so the present tint is read and sent back
    // unchanged. If it cannot be read, 0 is sent.
    int16_t temperature = 0, tint = 0;
    if (!m_api->getManualWhiteBalance(uint32_t(m_device), &temperature, &tint))
        tint = 0;
    m_api->setManualWhiteBalance(uint32_t(m_device), int16_t(qBound(-32768, value, 32767)), tint);
}

void CameraControlVynModel::userChangeExposure(int value)
{
    if (m_api)
        m_api->setExposure(uint32_t(m_device), value);
}

void CameraControlVynModel::userChangeFocus(double adjustment)
{
    if (m_api)
        m_api->offsetFocus(uint32_t(m_device), adjustment);
}

// Makes no call to the interface itself; the value leaves when the variable emits readyToSend,
// which runs setAperture().
void CameraControlVynModel::userChangeAperture(double value)
{
    QMutexLocker lock(&m_aperture.mutex());
    m_aperture.setLockHeld(value);
}

void CameraControlVynModel::userChangedApertureIncremental(double delta)
{
    // One lock covers both reading and writing, so a device report from another thread cannot slip
    // in between and be lost.
    QMutexLocker lock(&m_aperture.mutex());
    m_aperture.setLockHeld(m_aperture.valueLockHeld() + delta);
}

void CameraControlVynModel::userChangeZoom(double value)
{
    if (m_api)
        m_api->setZoomNorm(uint32_t(m_device), value);
}

void CameraControlVynModel::userChangeContinuousZoomSpeed(double value)
{
    if (m_api)
        m_api->setContinuousZoomSpeed(uint32_t(m_device), value);
}

// Does not emit, unlike setApertureCoarse(), because the value comes from the control that already
// shows it.
void CameraControlVynModel::userChangeApertureCoarse(double coarse)
{
    QMutexLocker lock(&m_apertureCoarseMutex);
    m_apertureCoarse = coarse;
}

void CameraControlVynModel::userTriggerAutoFocus()
{
    if (m_api)
        m_api->triggerAutoFocus(uint32_t(m_device));
}

void CameraControlVynModel::userTriggerAutoAperture()
{
    if (m_api)
        m_api->triggerAutoAperture(uint32_t(m_device));
}

void CameraControlVynModel::userChangePanTilt(double pan, double tilt)
{
    if (m_api)
        m_api->setPanTilt(uint32_t(m_device), pan, tilt);
}

void CameraControlVynModel::onSensorGainChanged(uint32_t device, int8_t gain)
{
    if (mine(device))
        emit sensorGainChanged(gain);
}

void CameraControlVynModel::onSensorNDFilterChanged(uint32_t device, double ndFilter)
{
    // Cuts off the fraction, so 2.9 is reported as 2.
    if (mine(device))
        emit sensorNDFilterChanged(int(std::trunc(ndFilter)));
}

void CameraControlVynModel::onManualWhiteBalanceChanged(uint32_t device, int16_t temperature)
{
    if (mine(device))
        emit manualWhiteBalanceChanged(temperature);
}

void CameraControlVynModel::onSensorExposureChanged(uint32_t device, int exposure)
{
    if (mine(device))
        emit sensorExposureChanged(exposure);
}

void CameraControlVynModel::onFocusChanged(uint32_t device, double focus)
{
    if (mine(device))
        emit focusChanged(focus);
}

void CameraControlVynModel::onApertureFstopChanged(uint32_t device, double fstop)
{
    if (!mine(device))
        return;
    QMutexLocker lock(&m_aperture.mutex());
    // Enters as an echo and not as a new demand, which keeps device reports apart from what the
    // operator sets. A report of f/5 arrives as 0.5.
    m_aperture.echoLockHeld(fstopToNormalised(fstop));
}

void CameraControlVynModel::onZoomNormChanged(uint32_t device, double norm)
{
    if (mine(device))
        emit zoomNormChanged(norm);
}

void CameraControlVynModel::onContinuousZoomSpeedChanged(uint32_t device, double speed)
{
    if (mine(device))
        emit continuousZoomSpeedChanged(speed);
}

// The last step of an aperture change: 0.5 from the control leaves as f/5.
void CameraControlVynModel::setAperture(double value)
{
    // Runs under the variable's mutex (its readyToSend): never takes it.
    if (m_api)
        m_api->setApertureFstop(uint32_t(m_device), normalisedToFstop(value));
}
