// The control program's one object over the switcher's camera-control relay
// (IVynSwitcherCameraControl). Every camera parameter it handles is one row of a single table
// (address, data type, count, clamp, change signal, default): the rows drive decoding of the
// relay's "pmvc" notifications, the getters, the setters and the replay of flush().
//
// The device number is the camera index + 1. Values are clamped to the row's range when they are
// emitted, returned or sent; setters refuse NaN (false, nothing sent). A parameter the relay holds
// with another data type, or with fewer values than the row's count, counts as not reported.
//
// Threads: the sink's Notify runs on the library's callback thread, under the sink's mutex for the
// whole decoding; the change signals are emitted there and reach main-thread receivers queued.
// Everything else runs on the main thread. The destructor clears the sink's back pointer under
// that mutex, so a later notification touches nothing of the wrapper.
#pragma once

#include "IUnknownImpl.h"
#include "VynSwitcherDevicesAPI.h"

#include <QList>
#include <QObject>

#include <cstdint>
#include <map>
#include <mutex>

class APICameraControl;

// Sensor gain in decibels to hundreds of ISO; a gain that is no key has no ISO equivalent.
extern const std::map<int8_t, int8_t> kDecibelsToHundredISOMap;

class APICameraControlPrivate : public IUnknownImpl<IVynSwitcherCameraControlCallback> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override;
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t device, uint32_t category,
                                     uint32_t parameter) override;

    std::mutex mutex;                 // not recursive; held across each whole decoding
    APICameraControl* owner = nullptr; // null once the wrapper is going away

protected:
    ~APICameraControlPrivate() override = default;
};

namespace CameraParams {

enum class Type { Flag, Int8, Int16, Int32, Float };

enum Id {
    Focus,
    AutoFocus,
    ApertureFstop,
    AutoAperture,
    ZoomNorm,
    ContinuousZoomSpeed,
    SensorGainHundredISO,
    ManualWhiteBalance,
    AutoWhiteBalance,
    RestoreAutoWhiteBalance,
    Exposure,
    DetailLevel,
    SensorGainDecibels,
    SensorNDFilter,
    TestPattern,
    ColourBarsDisplayTime,
    LiftAdjust,
    GammaAdjust,
    GainAdjust,
    OffsetAdjust,
    ContrastAdjust,
    LumaContrib,
    ColourAdjust,
    ResetCorrections,
    PanTilt,
    Count
};

using Emitter = void (*)(APICameraControl& w, uint32_t device, const double* v);

struct Row {
    Id id;
    uint8_t category;
    uint8_t parameter;
    Type type;
    int count;          // values in the array (0: an action without values)
    double lo[4];       // clamp per component
    double hi[4];
    Emitter emitter;    // null: no change signal
    double defaults[4]; // setDefaults' values
    bool toggle = false; // an action sent with the relative operation (ToggleFlags)
};

// The whole table, indexed by Id.
const Row& row(Id id);
// The row at an address, or null.
const Row* rowAt(uint32_t category, uint32_t parameter);
// Clamps one component to the row's range (infinities to the bounds; NaN is left as it is).
double clampComponent(const Row& r, int index, double v);

} // namespace CameraParams

class APICameraControl : public QObject {
    Q_OBJECT
public:
    // Takes a reference on `iface` (not null) and registers the sink.
    explicit APICameraControl(IVynSwitcherCameraControl* iface, QObject* parent = nullptr);
    ~APICameraControl() override;
    // No signal is emitted once this returns (one being emitted on the library's thread has
    // ended), so the receivers can go before the wrapper.
    void stopNotifications();

    IVynSwitcherCameraControl* getInterface() const { return m_interface; }

    // Re-reads the parameter and emits its row's signal when the read succeeds. Called by the sink
    // (library thread) and by flush (caller's thread).
    void ParameterChanged(uint32_t device, uint32_t category, uint32_t parameter);

    // Generic row access: reads `row.count` values (converted to double, clamped); false when the
    // relay does not hold the parameter as the row's type and count. Sends clamp; NaN refuses.
    bool readRow(CameraParams::Id id, uint32_t device, double* values) const;
    // Whether the relay reports every row setDefaults sent the camera (true when it sent none).
    bool reportsDefaults(uint32_t device) const;
    bool sendRow(CameraParams::Id id, uint32_t device, const double* values, bool relative = false);
    bool setPeriodicFlushRow(CameraParams::Id id, uint32_t device, bool enabled);

signals:
    void focusChanged(uint32_t device, double focus);
    void apertureFstopChanged(uint32_t device, double fstop);
    void zoomNormChanged(uint32_t device, double norm);
    void continuousZoomSpeedChanged(uint32_t device, double speed);
    void sensorGainChanged(uint32_t device, int8_t gainInDecibels);
    void sensorNDFilterChanged(uint32_t device, double ndFilter);
    void manualWhiteBalanceChanged(uint32_t device, int16_t whiteBalance, int16_t tint);
    void exposureChanged(uint32_t device, int32_t microseconds);
    void detailLevelChanged(uint32_t device, int8_t level);
    void testPatternChanged(uint32_t device, bool on);
    void colourBarsDisplayTimeChanged(uint32_t device, int8_t seconds);
    void liftAdjustChanged(uint32_t device, double red, double green, double blue, double luma);
    void gammaAdjustChanged(uint32_t device, double red, double green, double blue, double luma);
    void gainAdjustChanged(uint32_t device, double red, double green, double blue, double luma);
    void offsetAdjustChanged(uint32_t device, double red, double green, double blue, double luma);
    void contrastAdjustChanged(uint32_t device, double pivot, double adjust);
    void lumaContribChanged(uint32_t device, double luma);
    void colourAdjustChanged(uint32_t device, double hue, double sat);
    void panTiltChanged(uint32_t device, double pan, double tilt);

public slots:
    void flush(QList<uint32_t> devices);
    void setDefaults(uint32_t device);
    void setPeriodicFlush(uint32_t device, bool enabled);

    bool getFocus(uint32_t device, double* focus);
    bool getApertureFstop(uint32_t device, double* fstop);
    bool getZoomNorm(uint32_t device, double* norm);
    bool getContinuousZoomSpeed(uint32_t device, double* speed);
    bool getSensorGainInHundredISO(uint32_t device, int8_t* gain);
    bool getSensorGainInDecibels(uint32_t device, int8_t* gain);
    bool getManualWhiteBalance(uint32_t device, int16_t* whiteBalance, int16_t* tint);
    bool getExposure(uint32_t device, int32_t* microseconds);
    bool getDetailLevel(uint32_t device, int8_t* level);
    bool getSensorNDFilter(uint32_t device, double* ndFilter);
    bool getTestPattern(uint32_t device, bool* on);
    bool getColourBarsDisplayTime(uint32_t device, int8_t* seconds);
    bool getLiftAdjust(uint32_t device, double* red, double* green, double* blue, double* luma);
    bool getGammaAdjust(uint32_t device, double* red, double* green, double* blue, double* luma);
    bool getGainAdjust(uint32_t device, double* red, double* green, double* blue, double* luma);
    bool getOffsetAdjust(uint32_t device, double* red, double* green, double* blue, double* luma);
    bool getContrastAdjust(uint32_t device, double* pivot, double* adjust);
    bool getLumaContrib(uint32_t device, double* luma);
    bool getColourAdjust(uint32_t device, double* hue, double* sat);
    bool getPanTilt(uint32_t device, double* pan, double* tilt);

    bool offsetFocus(uint32_t device, double focus);
    bool setApertureFstop(uint32_t device, double fstop);
    bool setZoomNorm(uint32_t device, double norm);
    bool setContinuousZoomSpeed(uint32_t device, double speed);
    bool setSensorGain(uint32_t device, int8_t gainInDecibels);
    bool setManualWhiteBalance(uint32_t device, int16_t whiteBalance, int16_t tint);
    bool setExposure(uint32_t device, int32_t microseconds);
    bool setDetailLevel(uint32_t device, int8_t level);
    bool setSensorNDFilter(uint32_t device, double ndFilter);
    bool setTestPattern(uint32_t device, bool enabled);
    bool setColourBarsDisplayTime(uint32_t device, int8_t seconds);
    bool setLiftAdjust(uint32_t device, double red, double green, double blue, double luma);
    bool setGammaAdjust(uint32_t device, double red, double green, double blue, double luma);
    bool setGainAdjust(uint32_t device, double red, double green, double blue, double luma);
    bool setOffsetAdjust(uint32_t device, double red, double green, double blue, double luma);
    bool setContrastAdjust(uint32_t device, double pivot, double adjust);
    bool setLumaContrib(uint32_t device, double luma);
    bool setColourAdjust(uint32_t device, double hue, double sat);
    bool setPanTilt(uint32_t device, double pan, double tilt);

    bool triggerAutoFocus(uint32_t device);
    bool triggerAutoAperture(uint32_t device);
    bool triggerAutoWhiteBalance(uint32_t device);
    bool restoreAutoWhiteBalance(uint32_t device);
    bool resetToDefaultCorrections(uint32_t device);
    bool resetLiftAdjust(uint32_t device);
    bool resetGammaAdjust(uint32_t device);
    bool resetGainAdjust(uint32_t device);
    bool resetOffsetAdjust(uint32_t device);

    bool setApertureFstopPeriodicFlush(uint32_t device, bool enabled);
    bool setSensorGainPeriodicFlush(uint32_t device, bool enabled);
    bool setSensorNDFilterPeriodicFlush(uint32_t device, bool enabled);
    bool setManualWhiteBalancePeriodicFlush(uint32_t device, bool enabled);
    bool setExposurePeriodicFlush(uint32_t device, bool enabled);
    bool setDetailLevelPeriodicFlush(uint32_t device, bool enabled);
    bool setColourBarsDisplayTimePeriodicFlush(uint32_t device, bool enabled);
    bool setLiftAdjustPeriodicFlush(uint32_t device, bool enabled);
    bool setGammaAdjustPeriodicFlush(uint32_t device, bool enabled);
    bool setGainAdjustPeriodicFlush(uint32_t device, bool enabled);
    bool setOffsetAdjustPeriodicFlush(uint32_t device, bool enabled);
    bool setContrastAdjustPeriodicFlush(uint32_t device, bool enabled);
    bool setLumaContribPeriodicFlush(uint32_t device, bool enabled);
    bool setColourAdjustPeriodicFlush(uint32_t device, bool enabled);

private:
    IVynSwitcherCameraControl* m_interface = nullptr;
    APICameraControlPrivate* m_sink = nullptr;
    bool m_notifying = false;
    std::map<uint32_t, QList<CameraParams::Id>> m_defaultsSent; // by device
};
