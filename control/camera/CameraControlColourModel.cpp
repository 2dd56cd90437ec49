/*
 * Turns edits of one camera's colour correction into calls on the relay wrapper, and the wrapper's
 * reports into change signals. An edit changes one of seven synchronised variables, whose
 * readyToSend signal runs the matching set method; that method converts the held value to camera
 * units and calls the wrapper. Reports for other devices are dropped; the rest are converted back
 * and echoed into the same variable, whose valueChanged is relayed as this class's own signal.
 * Offset, detail level, colour bars and the full reset bypass the variables and go straight to the
 * wrapper. Edits that build on the present value hold the variable's mutex from the read to the
 * store.
 */
#include "CameraControlColourModel.h"

#include <cmath>

using Pair = CameraControlColourModel::Pair;

// The lift, gamma and gain rows repeat the limits given to m_lift, m_gamma and m_gain in the
// constructor, so the two places have to be changed together.
const Pair CameraControlColourModel::kDefaultRGBYRange[4] = {{-2, 2}, {-4, 4}, {0, 16}, {-175, 225}};
const ColourRGBY CameraControlColourModel::kDefaultRGBY[4] = {ColourRGBY(0.0), ColourRGBY(0.0), ColourRGBY(1.0),
                                                              ColourRGBY(25.0)};

namespace {

// These index the two tables above and select the scale in the normalise and scale calls, so their
// order must match the tables.
constexpr int kLift = 0, kGamma = 1, kGain = 2, kOffset = 3;

// NaN fails both comparisons and comes back unchanged, so this clamp does not replace a NaN check.
double unit(double v) { return v > 1 ? 1 : v < 0 ? 0 : v; }

// Nearest integer, halves away from zero, within 16 bits.
int16_t toInt16(double v)
{
    // The clamp comes before the cast because converting a double that int16_t cannot hold is
    // undefined: 40000 becomes 32767 instead.
    const double r = std::round(v);
    return int16_t(r > 32767 ? 32767 : r < -32768 ? -32768 : r);
}

// Both ranges are centred on 128, reaching 48 to either side for lift and gamma and 16 for gain.
// They only go out through colourRangesChanged and do not limit the held values.
const Pair kLiftGammaRange{80, 176};
const Pair kGainRange{112, 144};

} // namespace

// Each variable gets the shared hold-off, a start value and its two limits. The parameter api is
// moved from here, so the body has to use m_api.
CameraControlColourModel::CameraControlColourModel(int cameraIndex, QSharedPointer<APICameraControl> api,
                                                   QObject* parent, int holdOffMs)
    : QObject(parent), m_index(cameraIndex), m_device(cameraIndex + 1), m_api(std::move(api)),
      m_contrast(holdOffMs, {0.5, 0.5}, {0, 0}, {1, 1}), m_luminance(holdOffMs, 0, 0, 1),
      m_whiteBalance(holdOffMs, {2500, 0.5}, {2500, 0}, {10000, 1}), m_colourAdjust(holdOffMs, {0.5, 0.5}, {0, 0}, {1, 1}),
      m_lift(holdOffMs, ColourRGBY(0.0), ColourRGBY(-2.0), ColourRGBY(2.0)),
      m_gamma(holdOffMs, ColourRGBY(0.0), ColourRGBY(-4.0), ColourRGBY(4.0)),
      m_gain(holdOffMs, ColourRGBY(1.0), ColourRGBY(0.0), ColourRGBY(16.0))
{
    // Queued signal arguments are copied through Qt's meta-type system, so their types must be
    // registered before the first queued report. The name is written without a space because Qt
    // looks types up by their normalised spelling.
    registerColourMetaTypes();
    qRegisterMetaType<QPair<qreal, qreal>>("QPair<qreal,qreal>");
    qRegisterMetaType<uint8_t>("uint8_t");
    using M = CameraControlColourModel;
    using W = APICameraControl;
    // A null wrapper is allowed: the model still holds and announces values, and the guards on
    // m_api skip the sending.
    if (m_api) {
        W* w = m_api.data();
        connect(w, &W::liftAdjustChanged, this, &M::onLiftAdjustChanged);
        connect(w, &W::gammaAdjustChanged, this, &M::onGammaAdjustChanged);
        connect(w, &W::gainAdjustChanged, this, &M::onGainAdjustChanged);
        connect(w, &W::offsetAdjustChanged, this, &M::onOffsetAdjustChanged);
        // The lambda widens the level to the slot's int. Passing this as context runs it in the
        // model's thread and disconnects it when the model is destroyed.
        connect(w, &W::detailLevelChanged, this, [this](uint32_t d, int8_t level) { onDetailLevelChanged(d, level); });
        connect(w, &W::colourBarsDisplayTimeChanged, this, &M::onColourBarsDisplayTimeChanged);
        connect(w, &W::contrastAdjustChanged, this, &M::onContrastAdjustChanged);
        connect(w, &W::lumaContribChanged, this, &M::onLumaContribChanged);
        connect(w, &W::manualWhiteBalanceChanged, this, &M::onManualWhiteBalanceChanged);
        connect(w, &W::colourAdjustChanged, this, &M::onColourAdjustChanged);
    }
    using B = BaseSynchronisedVariable;
    // Direct calls make a send happen inside the variable's own emission, while its mutex is held.
    // A queued connection would run it later, when the held value may have moved on.
    const auto direct = Qt::DirectConnection;
    connect(&m_contrast, QOverload<Pair>::of(&B::valueChanged), this, &M::contrastChanged, direct);
    connect(&m_luminance, QOverload<double>::of(&B::valueChanged), this, &M::luminanceChanged, direct);
    connect(&m_whiteBalance, QOverload<Pair>::of(&B::valueChanged), this, &M::whiteBalanceChanged, direct);
    connect(&m_colourAdjust, QOverload<Pair>::of(&B::valueChanged), this, &M::colourAdjustChanged, direct);
    connect(&m_lift, QOverload<ColourRGBY>::of(&B::valueChanged), this, &M::liftChanged, direct);
    connect(&m_gamma, QOverload<ColourRGBY>::of(&B::valueChanged), this, &M::gammaChanged, direct);
    connect(&m_gain, QOverload<ColourRGBY>::of(&B::valueChanged), this, &M::gainChanged, direct);
    // The set methods connected here are senders, not setters: calling one by hand would reach the
    // camera but leave the held value as it was.
    connect(&m_contrast, QOverload<Pair>::of(&B::readyToSend), this, &M::setContrast, direct);
    connect(&m_luminance, QOverload<double>::of(&B::readyToSend), this, &M::setLuminance, direct);
    connect(&m_whiteBalance, QOverload<Pair>::of(&B::readyToSend), this, &M::setWhiteBalance, direct);
    connect(&m_colourAdjust, QOverload<Pair>::of(&B::readyToSend), this, &M::setColourAdjust, direct);
    connect(&m_lift, QOverload<ColourRGBY>::of(&B::readyToSend), this, &M::setLift, direct);
    connect(&m_gamma, QOverload<ColourRGBY>::of(&B::readyToSend), this, &M::setGamma, direct);
    connect(&m_gain, QOverload<ColourRGBY>::of(&B::readyToSend), this, &M::setGain, direct);
}

CameraControlColourModel::~CameraControlColourModel() = default;

// Weighs normalised red, green and blue by the BT.709 luma factors, which add up to 1, and maps
// 0..1 onto 16..235; 0.5 gives 125.5. The offset's own y channel plays no part.
double CameraControlColourModel::offsetLuma(const ColourRGBY& offset)
{
    const ColourRGBY n = offset.getNormalisedForCategory(kOffset);
    const double l = 0.2126 * n.r + 0.7152 * n.g + 0.0722 * n.b;
    const double y = l * 219 + 16;
    return y > 235 ? 235 : y < 16 ? 16 : y;
}

// ---- sends (under the variable's mutex: never take it here) ----------------------------------

void CameraControlColourModel::setContrast(Pair v)
{
    // The held contrast runs from 0 to 1 and the camera's from 0 to 2, so the neutral 0.5 goes out
    // as 1. The pivot has the same scale on both sides.
    if (m_api)
        m_api->setContrastAdjust(uint32_t(m_device), unit(v.first), unit(v.second) * 2);
}

void CameraControlColourModel::setLuminance(double v)
{
    if (m_api)
        m_api->setLumaContrib(uint32_t(m_device), v);
}

void CameraControlColourModel::setWhiteBalance(Pair v)
{
    // Tint 0..1 becomes -50..50, with 0.5 as 0. Rounding matters: 0.57 * 100 - 50 comes out just
    // under 7 in floating point, and a plain cast would send 6.
    if (m_api)
        m_api->setManualWhiteBalance(uint32_t(m_device), toInt16(v.first), toInt16(v.second * 100 - 50));
}

void CameraControlColourModel::setColourAdjust(Pair v)
{
    // Hue is centred: 0.5 goes out as 0 and 0.25 as -0.5. Saturation is only doubled, so 0.5 goes
    // out as 1.
    if (m_api)
        m_api->setColourAdjust(uint32_t(m_device), (unit(v.first) - 0.5) * 2, unit(v.second) * 2);
}

void CameraControlColourModel::setLift(ColourRGBY v)
{
    // Lift, like gamma and gain below, is held in camera units and goes out unconverted.
    if (m_api)
        m_api->setLiftAdjust(uint32_t(m_device), v.r, v.g, v.b, v.y);
}

void CameraControlColourModel::setGamma(ColourRGBY v)
{
    if (m_api)
        m_api->setGammaAdjust(uint32_t(m_device), v.r, v.g, v.b, v.y);
}

void CameraControlColourModel::setGain(ColourRGBY v)
{
    if (m_api)
        m_api->setGainAdjust(uint32_t(m_device), v.r, v.g, v.b, v.y);
}

// ---- user edits -------------------------------------------------------------------------------

void CameraControlColourModel::flushUISetup() { emit colourRangesChanged(kLiftGammaRange, kLiftGammaRange, kGainRange); }

void CameraControlColourModel::flush()
{
    // The ranges go out first, and without a wrapper too, so listeners have them before the
    // camera's values are asked for.
    flushUISetup();
    if (m_api)
        m_api->flush({uint32_t(m_device)});
}

// Leaves the seven variables alone; they take on the defaults only through the reports that come
// back.
void CameraControlColourModel::userResetToDefault()
{
    if (m_api)
        m_api->resetToDefaultCorrections(uint32_t(m_device));
}

// Puts the chosen channels to the neutral value and keeps the others: gain (1.5, 1.2, 0.9, 2) with
// only resetRGB becomes (1, 1, 1, 2). The lock spans read and store so that no change slips in
// between, and the LockHeld calls are used because the mutex is already taken.
void CameraControlColourModel::resetRGBY(SynchronisedVariable<ColourRGBY>& v, double to, bool resetRGB, bool resetY)
{
    QMutexLocker lock(&v.mutex());
    ColourRGBY c = v.valueLockHeld();
    if (resetRGB)
        c.r = c.g = c.b = to;
    if (resetY)
        c.y = to;
    v.setLockHeld(c);
}

void CameraControlColourModel::userResetLift(bool resetRGB, bool resetY) { resetRGBY(m_lift, 0, resetRGB, resetY); }
void CameraControlColourModel::userResetGamma(bool resetRGB, bool resetY) { resetRGBY(m_gamma, 0, resetRGB, resetY); }
// Gain multiplies, so its neutral value is 1 where lift and gamma use 0.
void CameraControlColourModel::userResetGain(bool resetRGB, bool resetY) { resetRGBY(m_gain, 1, resetRGB, resetY); }

// Both neutral values are 0.5 in held units; for contrast that reaches the camera as 1. Reading
// the pair under the lock keeps the half that is not reset.
void CameraControlColourModel::userResetContrast(bool resetPivot, bool resetContrast)
{
    QMutexLocker lock(&m_contrast.mutex());
    Pair p = m_contrast.valueLockHeld();
    if (resetPivot)
        p.first = 0.5;
    if (resetContrast)
        p.second = 0.5;
    m_contrast.setLockHeld(p);
}

// The held 0.5 means a hue of 0 and a saturation of 1 at the camera.
void CameraControlColourModel::userResetColourAdjust(bool resetHue, bool resetSat)
{
    QMutexLocker lock(&m_colourAdjust.mutex());
    Pair p = m_colourAdjust.valueLockHeld();
    if (resetHue)
        p.first = 0.5;
    if (resetSat)
        p.second = 0.5;
    m_colourAdjust.setLockHeld(p);
}

// Neutral luma mix is the top of its range, not the middle, and differs from the 0 the variable
// starts with.
void CameraControlColourModel::userResetLuminance() { m_luminance.set(1.0); }

void CameraControlColourModel::userResetTint() { userChangeTint(0.5); }

void CameraControlColourModel::userChangeBlackLevel(double level, ColourRGBY context)
{
    // Maps the level onto lift's y channel: 0.5 gives 0, 1 gives 0.4 and 0 gives -0.4. Red, green
    // and blue come from context, not from the held value, so an outdated context would bring old
    // colours back.
    m_lift.set(ColourRGBY(context.r, context.g, context.b, (level - 0.5) * 4 * 0.2));
}

void CameraControlColourModel::userChangeContrast(double pivot, double contrast) { m_contrast.set({pivot, contrast}); }

void CameraControlColourModel::userChangeColourAdjust(double hue, double sat) { m_colourAdjust.set({hue, sat}); }

void CameraControlColourModel::userChangeLuminance(double luma) { m_luminance.set(luma); }

void CameraControlColourModel::userChangeTint(double tint)
{
    // Temperature and tint travel in one camera command, so the held temperature is read under the
    // lock and stored again with the new tint.
    QMutexLocker lock(&m_whiteBalance.mutex());
    m_whiteBalance.setLockHeld({m_whiteBalance.valueLockHeld().first, tint});
}

void CameraControlColourModel::userSetLift(ColourRGBY value) { m_lift.set(value); }
void CameraControlColourModel::userSetGamma(ColourRGBY value) { m_gamma.set(value); }
void CameraControlColourModel::userSetGain(ColourRGBY value) { m_gain.set(value); }

void CameraControlColourModel::userSetOffset(ColourRGBY value)
{
    if (SyncValue::hasNaN(value))
        return;
    // Offset has no synchronised variable; this luma is all the model keeps of it, for later edits
    // in userSetOffsetYCbCr.
    m_cachedOffsetLuma = offsetLuma(value);
    if (m_api)
        m_api->setOffsetAdjust(uint32_t(m_device), value.r, value.g, value.b, value.y);
}

// Replaces the colour from a YCbCr position. The category must belong to v, since it sets the
// scale used in both directions.
void CameraControlColourModel::setYCbCr(SynchronisedVariable<ColourRGBY>& v, int category, ColourYCbCr yCbCr,
                                        double rgbyLuma, bool useCachedYCbCrLuma)
{
    if (std::isnan(yCbCr.y) || std::isnan(yCbCr.cb) || std::isnan(yCbCr.cr) || std::isnan(rgbyLuma))
        return;
    QMutexLocker lock(&v.mutex());
    // Takes the luma from the colour being replaced, so a wheel move changes only the chroma. It
    // is read under the same lock as the store, so both refer to one value.
    if (useCachedYCbCrLuma)
        yCbCr.y = v.valueLockHeld().getNormalisedForCategory(category).toYCbCr().y;
    ColourRGBY c;
    c.set(yCbCr);
    const ColourRGBY scaled = c.getScaledForCategory(category);
    // rgbyLuma is already in camera units and skips the scaling that red, green and blue go
    // through.
    v.setLockHeld(ColourRGBY(scaled.r, scaled.g, scaled.b, rgbyLuma));
}

void CameraControlColourModel::userSetLiftYCbCr(ColourYCbCr c, double l, bool cached) { setYCbCr(m_lift, kLift, c, l, cached); }
void CameraControlColourModel::userSetGammaYCbCr(ColourYCbCr c, double l, bool cached) { setYCbCr(m_gamma, kGamma, c, l, cached); }
void CameraControlColourModel::userSetGainYCbCr(ColourYCbCr c, double l, bool cached) { setYCbCr(m_gain, kGain, c, l, cached); }

void CameraControlColourModel::userSetOffsetYCbCr(ColourYCbCr yCbCr, double rgbyLuma, bool useCachedYCbCrLuma)
{
    // Uses the luma kept from an earlier offset and does not update it, so a run of chroma edits
    // works from the same luma.
    if (useCachedYCbCrLuma)
        yCbCr.y = m_cachedOffsetLuma;
    if (std::isnan(yCbCr.y) || std::isnan(yCbCr.cb) || std::isnan(yCbCr.cr) || std::isnan(rgbyLuma))
        return;
    ColourRGBY c;
    c.set(yCbCr);
    const ColourRGBY scaled = c.getScaledForCategory(kOffset);
    if (m_api)
        m_api->setOffsetAdjust(uint32_t(m_device), scaled.r, scaled.g, scaled.b, rgbyLuma);
}

void CameraControlColourModel::incrementRGBY(SynchronisedVariable<ColourRGBY>& v, const ColourRGBY& delta)
{
    // Hands over the delta rather than a sum worked out here, so the addition starts from the
    // variable's own current value.
    v.incrementAndSendValue(delta);
}

void CameraControlColourModel::userChangedLiftRGBYIncremental(double r, double g, double b, double y)
{
    incrementRGBY(m_lift, ColourRGBY(r, g, b, y));
}
void CameraControlColourModel::userChangedGammaRGBYIncremental(double r, double g, double b, double y)
{
    incrementRGBY(m_gamma, ColourRGBY(r, g, b, y));
}
void CameraControlColourModel::userChangedGainRGBYIncremental(double r, double g, double b, double y)
{
    incrementRGBY(m_gain, ColourRGBY(r, g, b, y));
}

// Shifts the held colour in YCbCr: normalise, convert, add the deltas, convert back and scale. dY
// moves the luma of red, green and blue, not the separate y channel.
void CameraControlColourModel::changeYCbCr(SynchronisedVariable<ColourRGBY>& v, int category, double dY, double dCb,
                                           double dCr)
{
    if (std::isnan(dY) || std::isnan(dCb) || std::isnan(dCr))
        return;
    QMutexLocker lock(&v.mutex());
    const ColourRGBY current = v.valueLockHeld();
    ColourYCbCr ycc = current.getNormalisedForCategory(category).toYCbCr();
    ycc.y += dY;
    ycc.cb += dCb;
    ycc.cr += dCr;
    ColourRGBY c;
    c.set(ycc);
    // Starting from the current value carries its y channel through, whereas setYCbCr overwrites
    // it.
    ColourRGBY next = current;
    next.setRGB(c.getScaledForCategory(category));
    v.setLockHeld(next);
}

void CameraControlColourModel::userChangedLiftIncremental(double y, double cb, double cr) { changeYCbCr(m_lift, kLift, y, cb, cr); }
void CameraControlColourModel::userChangedGammaIncremental(double y, double cb, double cr) { changeYCbCr(m_gamma, kGamma, y, cb, cr); }
void CameraControlColourModel::userChangedGainIncremental(double y, double cb, double cr) { changeYCbCr(m_gain, kGain, y, cb, cr); }

// The zero leaves the pivot alone. Deltas are in held units, so 0.05 here is a step of 0.1 at the
// camera.
void CameraControlColourModel::userChangedContrastIncremental(double delta) { m_contrast.incrementAndSendValue({0, delta}); }
void CameraControlColourModel::userChangedSaturationIncremental(double delta) { m_colourAdjust.incrementAndSendValue({0, delta}); }
void CameraControlColourModel::userChangedHueIncremental(double delta) { m_colourAdjust.incrementAndSendValue({delta, 0}); }
void CameraControlColourModel::userChangedLumaMixIncremental(double delta) { m_luminance.incrementAndSendValue(delta); }

void CameraControlColourModel::userSetDetailLevel(int level)
{
    // Clamped before narrowing, because 300 cast straight to int8_t would wrap to 44 instead of
    // ending at 3.
    if (m_api)
        m_api->setDetailLevel(uint32_t(m_device), int8_t(qBound(0, level, 3)));
}

void CameraControlColourModel::userSetColourBars(bool enabled)
{
    // The wrapper takes a display time, not a switch: 10 turns the bars on and 0 turns them off.
    // The report is read back as on for any time other than 0.
    if (m_api)
        m_api->setColourBarsDisplayTime(uint32_t(m_device), enabled ? 10 : 0);
}

// ---- the camera's reports ---------------------------------------------------------------------

void CameraControlColourModel::onLiftAdjustChanged(uint32_t device, double r, double g, double b, double y)
{
    if (!mine(device))
        return;
    ColourRGBY context;
    {
        // The block ends the lock before the signal below, so a listener may answer with an edit
        // that takes the same mutex. The context is read back from the variable, not copied from
        // the report.
        QMutexLocker lock(&m_lift.mutex());
        m_lift.echoLockHeld(ColourRGBY(r, g, b, y));
        context = m_lift.valueLockHeld();
    }
    // Inverse of userChangeBlackLevel: a y of 0.4 gives 1, 0.2 gives 0.75 and 0 gives 0.5.
    emit blackLevelChanged(y / 0.2 * 0.25 + 0.5, context);
}

void CameraControlColourModel::onGammaAdjustChanged(uint32_t device, double r, double g, double b, double y)
{
    if (mine(device))
        m_gamma.echo(ColourRGBY(r, g, b, y));
}

void CameraControlColourModel::onGainAdjustChanged(uint32_t device, double r, double g, double b, double y)
{
    if (mine(device))
        m_gain.echo(ColourRGBY(r, g, b, y));
}

void CameraControlColourModel::onOffsetAdjustChanged(uint32_t device, double r, double g, double b, double y)
{
    if (!mine(device))
        return;
    const ColourRGBY reported(r, g, b, y);
    // Only the first report fills the cache, and only if no offset was set before. offsetLuma
    // returns at least 16, so the test fails from then on.
    if (m_cachedOffsetLuma < 0)
        m_cachedOffsetLuma = offsetLuma(reported);
    emit offsetChanged(reported);
}

void CameraControlColourModel::onDetailLevelChanged(uint32_t device, int level)
{
    if (mine(device))
        emit detailLevelChanged(uint8_t(qBound(0, level, 3)));
}

void CameraControlColourModel::onColourBarsDisplayTimeChanged(uint32_t device, int8_t seconds)
{
    if (mine(device))
        emit colourBarsChanged(seconds != 0);
}

void CameraControlColourModel::onContrastAdjustChanged(uint32_t device, double pivot, double adj)
{
    if (mine(device))
        m_contrast.echo({pivot, adj * 0.5});
}

void CameraControlColourModel::onLumaContribChanged(uint32_t device, double luma)
{
    if (mine(device))
        m_luminance.echo(luma);
}

void CameraControlColourModel::onManualWhiteBalanceChanged(uint32_t device, int16_t whiteBalance, int16_t tint)
{
    if (mine(device))
        m_whiteBalance.echo({double(whiteBalance), (tint + 50) / 100.0});
}

void CameraControlColourModel::onColourAdjustChanged(uint32_t device, double hue, double sat)
{
    if (mine(device))
        m_colourAdjust.echo({hue * 0.5 + 0.5, sat * 0.5});
}
