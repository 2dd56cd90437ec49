// A camera's entry in the camera list (CameraControlCameraModel: index, selection, lock, tally,
// name) and its lens and sensor model (CameraControlVynModel: focus, iris, zoom, gain, ND filter,
// shutter, white balance) over the shared camera relay wrapper. The device number is the camera
// index + 1. The iris is paced by a synchronised variable holding the normalised position
// (1 = f/1.5, 0.5 = f/5, 0 = f/10, each half linear); the other values are sent at once.
//
// The constructor throws std::runtime_error when the switcher has no private interface or no
// product id. Main thread only; the wrapper's signals arrive queued.
#pragma once

#include "APICameraControl.h"
#include "SynchronisedVariable.h"
#include "VynSwitcherAPI.h"

#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class CameraControlCameraModel : public QObject {
    Q_OBJECT
public:
    explicit CameraControlCameraModel(QObject* parent = nullptr) : QObject(parent) {}

    int inputIndex() const { return m_inputIndex; }
    void setInputIndex(int index) { m_inputIndex = index; }
    bool locked() const { return m_locked; }
    bool selected() const { return m_selected; }

signals:
    void selectedChanged(bool selected);
    void nameChanged(QString name);
    void onAirChanged(bool onAir);
    void lockedChanged(bool locked);

public slots:
    virtual void flush();
    void setSelected(bool selected = true);
    void setName(int cameraIndex, QString name);
    void setOnAir(int cameraIndex, bool onAir);
    void setPreview(int cameraIndex);
    void setLocked(bool locked);

protected:
    int m_inputIndex = 0;
    bool m_selected = false;
    bool m_locked = false;
};

class CameraControlVynModel : public CameraControlCameraModel {
    Q_OBJECT
public:
    // `holdOffMs`: the iris variable's hold-off (tests pass a short one).
    CameraControlVynModel(int cameraIndex, IVynSwitcher* switcher, QSharedPointer<APICameraControl> api,
                          QObject* parent = nullptr, int holdOffMs = kCameraHoldOffMs);
    ~CameraControlVynModel() override;

    int deviceIndex() const { return m_device; }
    double apertureCoarse();
    void setApertureCoarse(double coarse);
    SynchronisedVariable<double>& apertureVariable() { return m_aperture; }

    // The iris scale both ways.
    static double normalisedToFstop(double n);
    static double fstopToNormalised(double fstop);

    // Fixed value lists of the set-up.
    static QVector<int> ndFilterSteps();
    static QVector<int> whiteBalanceSteps();
    static QVector<qreal> shutterValues();

signals:
    void monitorFlushRequest();
    void sensorGainValuesChanged(QVector<int> gainValues);
    void sensorNDFilterValuesChanged(QVector<int> gainValues);
    void sensorGainChanged(int gainValue);
    void sensorNDFilterChanged(int ndFilter);
    void manualWhiteBalanceValuesChanged(QVector<int> gainValues);
    void manualWhiteBalanceChanged(int gainValue);
    void sensorExposureValuesChanged(QVector<qreal> shutterValues);
    void sensorExposureChanged(int exposureValue);
    void focusChanged(double focus);
    void apertureChanged(double aperture);
    void zoomNormChanged(double zoom);
    void continuousZoomSpeedChanged(double speed);
    void apertureCoarseChanged(double coarse);
    void framesPerSecondChanged(int fps);

public slots:
    void flush() override;
    void flushUISetup();
    void userChangeSensorGain(int value);
    void userChangeSensorNDFilter(int value);
    void userChangeManualWhiteBalance(int value);
    void userChangeExposure(int value);
    void userChangeFocus(double adjustment);
    void userChangeAperture(double value);
    void userChangedApertureIncremental(double delta);
    void userChangeZoom(double value);
    void userChangeContinuousZoomSpeed(double value);
    void userChangeApertureCoarse(double coarse);
    void userTriggerAutoFocus();
    void userTriggerAutoAperture();
    void userChangePanTilt(double pan, double tilt);

protected slots:
    void onSensorGainChanged(uint32_t device, int8_t gain);
    void onSensorNDFilterChanged(uint32_t device, double ndFilter);
    void onManualWhiteBalanceChanged(uint32_t device, int16_t temperature);
    void onSensorExposureChanged(uint32_t device, int exposure);
    void onFocusChanged(uint32_t device, double focus);
    void onApertureFstopChanged(uint32_t device, double fstop);
    void onZoomNormChanged(uint32_t device, double norm);
    void onContinuousZoomSpeedChanged(uint32_t device, double speed);
    void setAperture(double value);

private:
    bool mine(uint32_t device) const { return device == uint32_t(m_device); }

    uint32_t m_productId = 0;
    int m_device = 0;
    QString m_mappedCameraModelName;
    QMutex m_apertureCoarseMutex;
    double m_apertureCoarse = 1.0;
    SynchronisedVariable<double> m_aperture;
    QSharedPointer<APICameraControl> m_api;
};
