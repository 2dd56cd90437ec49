// A camera's colour corrector: lift, gamma and gain (paced, camera units), offset (sent at once),
// contrast with its pivot, hue and saturation, luma mix, white balance with tint, detail level and
// colour bars, over the shared camera relay wrapper (device = camera index + 1).
//
// The seven paced values are synchronised variables; a widget's edit stores the new value under
// the variable's mutex and sends (SynchronisedVariable.h). Held units and their conversion to the
// camera: contrast (pivot, adjust / 2), colour adjust (hue / 2 + 0.5, saturation / 2), white
// balance (temperature, (tint + 50) / 100), the rest unchanged. Edits with NaN are refused.
// Main thread only; the wrapper's reports arrive queued.
#pragma once

#include "APICameraControl.h"
#include "ColourRGBY.h"
#include "SynchronisedVariable.h"

#include <QObject>
#include <QPair>
#include <QSharedPointer>

class CameraControlColourModel : public QObject {
    Q_OBJECT
public:
    using Pair = QPair<qreal, qreal>;

    // Per category (0 lift, 1 gamma, 2 gain, 3 offset): the working range and the default.
    static const Pair kDefaultRGBYRange[4];
    // The first three defaults match what the user reset methods store for lift, gamma and gain;
    // offset has no reset method of its own.
    static const ColourRGBY kDefaultRGBY[4];

    // The same hold-off goes to all seven variables. A null api gives a model that works but sends
    // nothing.
    CameraControlColourModel(int cameraIndex, QSharedPointer<APICameraControl> api, QObject* parent = nullptr,
                             int holdOffMs = kCameraHoldOffMs);
    ~CameraControlColourModel() override;

    int index() const { return m_index; }
    // Reads -1 until an offset has been set or reported, and from then on a value from 16 to 235.
    double cachedOffsetLuma() const { return m_cachedOffsetLuma; }
    // Video-scale luma (16..235) of an offset value.
    static double offsetLuma(const ColourRGBY& offset);

    // These accessors return the live variables, not copies: a change made through them is sent
    // like any other edit, and the reference is valid only as long as the model. Calls ending in
    // LockHeld need the variable's mutex() taken first.
    SynchronisedVariable<Pair>& contrast() { return m_contrast; }
    SynchronisedVariable<double>& luminance() { return m_luminance; }
    SynchronisedVariable<Pair>& whiteBalance() { return m_whiteBalance; }
    SynchronisedVariable<Pair>& colourAdjust() { return m_colourAdjust; }
    SynchronisedVariable<ColourRGBY>& lift() { return m_lift; }
    SynchronisedVariable<ColourRGBY>& gamma() { return m_gamma; }
    SynchronisedVariable<ColourRGBY>& gain() { return m_gain; }

signals:
    // Pivot comes first and contrast second, both in held units with 0.5 as neutral.
    void contrastChanged(QPair<qreal, qreal> pivotContrast);
    void colourAdjustChanged(QPair<qreal, qreal> hueSaturation);
    void luminanceChanged(double luma);
    void whiteBalanceChanged(QPair<qreal, qreal> balanceTint);
    // The level is 0.5 when lift's y is 0. The context is the full lift value, which a listener
    // has to hand back to userChangeBlackLevel so that red, green and blue survive.
    void blackLevelChanged(double level, ColourRGBY context);
    void colourRangesChanged(QPair<qreal, qreal> liftRange, QPair<qreal, qreal> gammaRange,
                             QPair<qreal, qreal> gainRange);
    void liftChanged(ColourRGBY rgby);
    void gammaChanged(ColourRGBY rgby);
    void gainChanged(ColourRGBY rgby);
    // Emitted only for a camera report. userSetOffset does not announce the value itself, unlike
    // the paced values with their own change signals.
    void offsetChanged(ColourRGBY rgby);
    void detailLevelChanged(uint8_t level);
    void colourBarsChanged(bool enabled);

public slots:
    void flush();
    void flushUISetup();
    void userResetToDefault();
    // By default everything returns to neutral; userResetLift(true, false) resets the colour and
    // keeps the y channel.
    void userResetLift(bool resetRGB = true, bool resetY = true);
    void userResetGamma(bool resetRGB = true, bool resetY = true);
    void userResetGain(bool resetRGB = true, bool resetY = true);
    void userResetContrast(bool resetPivot, bool resetContrast);
    void userResetColourAdjust(bool resetHue, bool resetSat);
    void userResetLuminance();
    void userResetTint();
    void userChangeBlackLevel(double level, ColourRGBY context);
    // Stores both halves, so a caller changing one must pass the current value of the other; the
    // incremental forms below avoid that.
    void userChangeContrast(double pivot, double contrast);
    void userChangeColourAdjust(double hue, double sat);
    void userChangeLuminance(double luma);
    void userChangeTint(double tint);
    void userSetLift(ColourRGBY value);
    void userSetGamma(ColourRGBY value);
    void userSetGain(ColourRGBY value);
    void userSetOffset(ColourRGBY value);
    // The flag is for wheel moves that carry chroma only: yCbCr.y is then ignored in favour of the
    // held luma, but it must still not be NaN. rgbyLuma always replaces the y channel.
    void userSetLiftYCbCr(ColourYCbCr yCbCr, double rgbyLuma, bool useCachedYCbCrLuma = false);
    void userSetGammaYCbCr(ColourYCbCr yCbCr, double rgbyLuma, bool useCachedYCbCrLuma = false);
    void userSetGainYCbCr(ColourYCbCr yCbCr, double rgbyLuma, bool useCachedYCbCrLuma = false);
    void userSetOffsetYCbCr(ColourYCbCr yCbCr, double rgbyLuma, bool useCachedYCbCrLuma = false);
    // Deltas here are in camera units and can move the y channel. The three forms after these take
    // YCbCr deltas and leave y as it is.
    void userChangedLiftRGBYIncremental(double deltaR, double deltaG, double deltaB, double deltaY);
    void userChangedGammaRGBYIncremental(double deltaR, double deltaG, double deltaB, double deltaY);
    void userChangedGainRGBYIncremental(double deltaR, double deltaG, double deltaB, double deltaY);
    void userChangedLiftIncremental(double deltaY, double deltaCb, double deltaCr);
    void userChangedGammaIncremental(double deltaY, double deltaCb, double deltaCr);
    void userChangedGainIncremental(double deltaY, double deltaCb, double deltaCr);
    void userChangedContrastIncremental(double delta);
    void userChangedSaturationIncremental(double delta);
    void userChangedHueIncremental(double delta);
    void userChangedLumaMixIncremental(double delta);
    void userSetDetailLevel(int level);
    void userSetColourBars(bool enabled);

protected slots:
    // Report handlers get the reports of every device on the shared wrapper, so each one checks
    // mine() before it does anything.
    void onLiftAdjustChanged(uint32_t device, double r, double g, double b, double y);
    void onGainAdjustChanged(uint32_t device, double r, double g, double b, double y);
    void onGammaAdjustChanged(uint32_t device, double r, double g, double b, double y);
    void onOffsetAdjustChanged(uint32_t device, double r, double g, double b, double y);
    void onDetailLevelChanged(uint32_t device, int level);
    void onColourBarsDisplayTimeChanged(uint32_t device, int8_t seconds);
    void onContrastAdjustChanged(uint32_t device, double pivot, double adj);
    void onLumaContribChanged(uint32_t device, double luma);
    void onManualWhiteBalanceChanged(uint32_t device, int16_t whiteBalance, int16_t tint);
    void onColourAdjustChanged(uint32_t device, double hue, double sat);

    // Called by the variables with their mutex held, so these must not lock it or call an edit
    // method on the same variable.
    void setContrast(QPair<qreal, qreal> value);
    void setLuminance(double value);
    void setWhiteBalance(QPair<qreal, qreal> value);
    void setColourAdjust(QPair<qreal, qreal> value);
    void setLift(ColourRGBY value);
    void setGamma(ColourRGBY value);
    void setGain(ColourRGBY value);

private:
    // The model for camera index 2 accepts device 3 and nothing else.
    bool mine(uint32_t device) const { return device == uint32_t(m_device); }
    void resetRGBY(SynchronisedVariable<ColourRGBY>& v, double to, bool resetRGB, bool resetY);
    // Adds to the held colour and keeps its y channel, while setYCbCr puts in a new colour and a
    // new y. In both, v and category have to name the same control.
    void changeYCbCr(SynchronisedVariable<ColourRGBY>& v, int category, double dY, double dCb, double dCr);
    void setYCbCr(SynchronisedVariable<ColourRGBY>& v, int category, ColourYCbCr yCbCr, double rgbyLuma,
                  bool useCachedYCbCrLuma);
    void incrementRGBY(SynchronisedVariable<ColourRGBY>& v, const ColourRGBY& delta);

    int m_index;
    int m_device;
    QSharedPointer<APICameraControl> m_api;
    // -1 marks an empty cache; it cannot clash with a real luma, which is never below 16.
    double m_cachedOffsetLuma = -1;
    // Declared after m_api, so the variables are destroyed first and the model's reference to the
    // wrapper outlives them.
    SynchronisedVariable<Pair> m_contrast;
    SynchronisedVariable<double> m_luminance;
    SynchronisedVariable<Pair> m_whiteBalance;
    SynchronisedVariable<Pair> m_colourAdjust;
    SynchronisedVariable<ColourRGBY> m_lift;
    SynchronisedVariable<ColourRGBY> m_gamma;
    SynchronisedVariable<ColourRGBY> m_gain;
};
