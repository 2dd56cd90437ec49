/*
 * Reads, sets and watches camera parameters on a switcher through one table whose rows hold a
 * parameter's address, data type, value count, limits, defaults and signal. Setters hand doubles
 * to sendRow(), which clamps them and picks the typed call; getters come back through readRow(),
 * which applies the same limits. Change notifications reach a reference-counted sink, which calls
 * ParameterChanged() under its mutex; that reads the value anew and emits the row's signal.
 * flush() takes the same route by hand to replay current values. The sink's owner pointer is
 * shared with the notifying side, so stopNotifications() has to clear it before the wrapper goes
 * away, which the destructor sees to.
 */
#include "APICameraControl.h"

#include <QMetaType>

#include <cmath>
#include <limits>

// Gain in dB to ISO in hundreds, doubling with each 6 dB: 12 dB gives 8, which is ISO 800. Only
// these five steps have an ISO twin; setSensorGain() sends other gains in dB alone.
const std::map<int8_t, int8_t> kDecibelsToHundredISOMap = {{0, 2}, {6, 4}, {12, 8}, {18, 16}, {24, 32}};

namespace CameraParams {

namespace {

// Bounds of the rows whose values the wrapper does not clamp: what the data type can carry
// (fixed point 5.11 for floats).
constexpr double kFloatLo = -16.0;
// The top is 32767 / 2048 = 15.99951, one step of 1/2048 short of 16, because a signed 16-bit
// value reaches -32768 but not +32768.
constexpr double kFloatHi = 32767.0 / 2048.0;
#define ALL4(v) {v, v, v, v}
// Each RANGE macro expands to two initialisers, the low and the high bounds, so it fills two
// fields of a row. All four components get the same bounds; rows whose components differ spell the
// lists out.
#define RANGE_FLOAT ALL4(kFloatLo), ALL4(kFloatHi)
// The integer bounds are those of the type itself, so a double clamped to them can be narrowed
// without wrapping: 200 becomes 127 for an int8_t.
#define RANGE_I8 ALL4(-128.0), ALL4(127.0)
#define RANGE_I16 ALL4(-32768.0), ALL4(32767.0)
#define RANGE_I32 ALL4(-2147483648.0), ALL4(2147483647.0)
#define RANGE_FLAG ALL4(0.0), ALL4(1.0)
#define RANGE(lo, hi) ALL4(lo), ALL4(hi)
// Wraps one emit statement in a lambda that captures nothing, so a row can carry its own signal.
// The body sees the wrapper as w, the device as d and the row's values as v, and casts them to the
// signal's types itself.
#define EMIT(body) [](APICameraControl& w, uint32_t d, const double* v) { body; }

// Rows must stand in the order of the Id values, since row() uses the Id as the index. A count of
// 0 marks a bare trigger that has no value to read, and a null emitter means a change raises no
// signal. Defaults not listed are zero. The trailing true on ResetCorrections selects ToggleFlags
// instead of SetFlags.
const Row kRows[Count] = {
    {Focus, 0, 0, Type::Float, 1, RANGE_FLOAT, EMIT(emit w.focusChanged(d, v[0])), {0}},
    {AutoFocus, 0, 1, Type::Flag, 0, RANGE_FLAG, nullptr, {0}},
    {ApertureFstop, 0, 2, Type::Float, 1, RANGE(1.5, 10.0), EMIT(emit w.apertureFstopChanged(d, v[0])), {5.0}},
    {AutoAperture, 0, 5, Type::Flag, 0, RANGE_FLAG, nullptr, {0}},
    {ZoomNorm, 0, 8, Type::Float, 1, RANGE(0.0, 1.0), EMIT(emit w.zoomNormChanged(d, v[0])), {0}},
    {ContinuousZoomSpeed, 0, 9, Type::Float, 1, RANGE(-1.0, 1.0), EMIT(emit w.continuousZoomSpeedChanged(d, v[0])),
     {0}},
    {SensorGainHundredISO, 1, 1, Type::Int8, 1, RANGE_I8, nullptr, {2}},
    {ManualWhiteBalance, 1, 2, Type::Int16, 2, RANGE_I16,
     EMIT(emit w.manualWhiteBalanceChanged(d, int16_t(v[0]), int16_t(v[1]))), {5600, 0}},
    {AutoWhiteBalance, 1, 3, Type::Flag, 0, RANGE_FLAG, nullptr, {0}},
    {RestoreAutoWhiteBalance, 1, 4, Type::Flag, 0, RANGE_FLAG, nullptr, {0}},
    {Exposure, 1, 5, Type::Int32, 1, RANGE_I32, EMIT(emit w.exposureChanged(d, int32_t(v[0]))), {20000}},
    {DetailLevel, 1, 8, Type::Int8, 1, RANGE_I8, EMIT(emit w.detailLevelChanged(d, int8_t(v[0]))), {1}},
    {SensorGainDecibels, 1, 13, Type::Int8, 1, RANGE_I8, EMIT(emit w.sensorGainChanged(d, int8_t(v[0]))), {0}},
    {SensorNDFilter, 1, 16, Type::Float, 1, RANGE_FLOAT, EMIT(emit w.sensorNDFilterChanged(d, v[0])), {0}},
    {TestPattern, 3, 1, Type::Flag, 1, RANGE_FLAG, EMIT(emit w.testPatternChanged(d, v[0] != 0)), {0}},
    {ColourBarsDisplayTime, 4, 4, Type::Int8, 1, RANGE_I8,
     EMIT(emit w.colourBarsDisplayTimeChanged(d, int8_t(v[0]))), {0}},
    {LiftAdjust, 8, 0, Type::Float, 4, RANGE(-2.0, 2.0), EMIT(emit w.liftAdjustChanged(d, v[0], v[1], v[2], v[3])),
     ALL4(0.0)},
    {GammaAdjust, 8, 1, Type::Float, 4, RANGE(-4.0, 4.0), EMIT(emit w.gammaAdjustChanged(d, v[0], v[1], v[2], v[3])),
     ALL4(0.0)},
    {GainAdjust, 8, 2, Type::Float, 4, RANGE(0.0, 16.0), EMIT(emit w.gainAdjustChanged(d, v[0], v[1], v[2], v[3])),
     ALL4(1.0)},
    {OffsetAdjust, 8, 3, Type::Float, 4, RANGE(-8.0, 8.0), EMIT(emit w.offsetAdjustChanged(d, v[0], v[1], v[2], v[3])),
     ALL4(0.0)},
    {ContrastAdjust, 8, 4, Type::Float, 2, {0.0, 0.0, 0.0, 0.0}, {1.0, 2.0, 0.0, 0.0},
     EMIT(emit w.contrastAdjustChanged(d, v[0], v[1])), {0.5, 1.0}},
    {LumaContrib, 8, 5, Type::Float, 1, RANGE(0.0, 1.0), EMIT(emit w.lumaContribChanged(d, v[0])), {1.0}},
    {ColourAdjust, 8, 6, Type::Float, 2, {-1.0, 0.0, 0.0, 0.0}, {1.0, 2.0, 0.0, 0.0},
     EMIT(emit w.colourAdjustChanged(d, v[0], v[1])), {0.0, 1.0}},
    {ResetCorrections, 8, 7, Type::Flag, 0, RANGE_FLAG, nullptr, {0}, true},
    {PanTilt, 11, 0, Type::Float, 2, RANGE(-1.0, 1.0), EMIT(emit w.panTiltChanged(d, v[0], v[1])), {0.0, 0.0}},
};

#undef ALL4
#undef RANGE_FLOAT
#undef RANGE_I8
#undef RANGE_I16
#undef RANGE_I32
#undef RANGE_FLAG
#undef RANGE
#undef EMIT

// What flush replays, in order.
const Id kFlushOrder[] = {Focus,       ApertureFstop,  SensorGainDecibels, SensorNDFilter, ManualWhiteBalance,
                          Exposure,    DetailLevel,    TestPattern,        LiftAdjust,     GammaAdjust,
                          GainAdjust,  OffsetAdjust,   ContrastAdjust,     LumaContrib,    ColourAdjust};

// What setPeriodicFlush switches after the two gains, in order.
const Id kPeriodicFlushOrder[] = {SensorNDFilter, ManualWhiteBalance, Exposure,     DetailLevel,
                                  ColourBarsDisplayTime, LiftAdjust, GammaAdjust, GainAdjust,
                                  OffsetAdjust, ContrastAdjust, LumaContrib, ColourAdjust};

} // namespace

// Unchecked index into the table: id must be below Count.
const Row& row(Id id) { return kRows[id]; }

// The way back from the address in a notification to its row. Category and parameter together are
// unique in the table, so the first match is the only one.
const Row* rowAt(uint32_t category, uint32_t parameter)
{
    for (const Row& r : kRows)
        if (r.category == category && r.parameter == parameter)
            return &r;
    // An address without a row is normal, not an error: ParameterChanged() then ignores the
    // notification.
    return nullptr;
}

// Limits one component by its own bounds. ColourAdjust with (-1.5, 2.5) becomes (-1, 2), as its
// first value runs from -1 to 1 and its second from 0 to 2. Infinities end at a bound.
double clampComponent(const Row& r, int index, double v)
{
    // NaN fails both comparisons and would pass through unchanged, which is why readRow() and
    // sendRow() test for it first.
    return v > r.hi[index] ? r.hi[index] : v < r.lo[index] ? r.lo[index] : v;
}

} // namespace CameraParams

using namespace CameraParams;

// ---- sink ------------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE APICameraControlPrivate::QueryInterface(REFIID, LPVOID* out)
{
    // Cleared even though the query is refused, so the caller is not left with a stale pointer.
    if (out)
        *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE APICameraControlPrivate::Notify(uint32_t eventType, uint32_t device, uint32_t category,
                                                          uint32_t parameter)
{
    // Held for the whole call into the owner, so stopNotifications() cannot finish while a
    // notification is still using the wrapper. The mutex is not recursive: a slot run directly by
    // the emitted signal must not call stopNotifications() or destroy the wrapper.
    std::lock_guard<std::mutex> lock(mutex);
    // Other event types are ignored, and so is anything that arrives after the owner was cleared.
    if (eventType == kVynCameraControlEventParameterValueChanged && owner)
        owner->ParameterChanged(device, category, parameter);
    return S_OK;
}

// ---- wrapper ---------------------------------------------------------------------------------

APICameraControl::APICameraControl(IVynSwitcherCameraControl* iface, QObject* parent)
    : QObject(parent), m_interface(iface)
{
    // Signals carry these types, and a queued connection can only copy arguments whose type names
    // are registered. Notifications may be emitted on a different thread from the receiver's,
    // which makes such connections queued.
    qRegisterMetaType<int8_t>("int8_t");
    qRegisterMetaType<int16_t>("int16_t");
    qRegisterMetaType<int32_t>("int32_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    m_sink = new APICameraControlPrivate;
    {
        std::lock_guard<std::mutex> lock(m_sink->mutex);
        // Set before the sink is handed to AddCallback(), so that even the first notification
        // finds its owner.
        m_sink->owner = this;
    }
    // Set even without an interface, so that stopNotifications() still clears the owner.
    m_notifying = true;
    if (m_interface) {
        // The wrapper keeps its own reference for its whole life; the destructor gives it back
        // after the callback has been removed.
        m_interface->AddRef();
        m_interface->AddCallback(m_sink);
    }
}

// Ends the calls from the sink into this object. Once it returns, no notification is running in
// the wrapper and none can enter it. A second call does nothing, so the destructor may follow an
// earlier explicit call.
void APICameraControl::stopNotifications()
{
    if (!m_notifying)
        return;
    m_notifying = false;
    // Called without the sink's mutex: if the removal waits for a running Notify(), holding the
    // mutex that Notify() needs would deadlock.
    if (m_interface)
        m_interface->RemoveCallback(m_sink);
    // Waits for a Notify() already in progress, then detaches the sink; a late one finds a null
    // owner.
    std::lock_guard<std::mutex> lock(m_sink->mutex);
    m_sink->owner = nullptr;
}

APICameraControl::~APICameraControl()
{
    stopNotifications();
    // Drops the wrapper's reference rather than deleting the sink, which stays valid for as long
    // as someone else holds one.
    m_sink->Release();
    m_sink = nullptr;
    if (m_interface)
        m_interface->Release();
    m_interface = nullptr;
}

// Used by both the sink and flush(). The notification names only the parameter, so the value is
// read back here; if that fails, no signal goes out.
void APICameraControl::ParameterChanged(uint32_t device, uint32_t category, uint32_t parameter)
{
    const Row* r = rowAt(category, parameter);
    // Rows without an emitter stop here before any read. A change of SensorGainHundredISO is thus
    // silent, while one of SensorGainDecibels raises sensorGainChanged.
    if (!m_interface || !r || !r->emitter)
        return;
    double v[4] = {0, 0, 0, 0};
    if (readRow(r->id, device, v))
        r->emitter(*this, device, v);
}

namespace {

// Runs one typed getter and widens its result to doubles. The buffer holds four values, so count
// may not exceed 4. On failure out is left as it was.
template <class T, class Getter>
bool readValues(Getter get, int count, double* out)
{
    T values[4] = {};
    uint32_t n = uint32_t(count);
    // n goes in as the room available and comes back as the number delivered; a different number
    // is refused, so a partial answer is never taken for a full one.
    if (get(&n, values) < 0 || n != uint32_t(count))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = double(values[i]);
    return true;
}

// Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3. The input
// must already be clamped to T's range and free of NaN, as sendRow() ensures.
template <class T>
void toInts(const double* in, int count, T* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = T(std::llround(in[i]));
}

} // namespace

// Reads a row's values into out, which needs room for r.count doubles. False means no interface, a
// trigger row, a failed or short read, or a NaN; out may then be partly changed, so callers read
// into a scratch array.
bool APICameraControl::readRow(Id id, uint32_t device, double* out) const
{
    const Row& r = row(id);
    if (!m_interface || r.count == 0)
        return false;
    IVynSwitcherCameraControl* i = m_interface;
    const uint32_t c = r.category, p = r.parameter;
    bool ok = false;
    switch (r.type) {
    case Type::Flag:
        ok = readValues<bool>([&](uint32_t* n, bool* v) { return i->GetFlags(device, c, p, n, v); }, r.count, out);
        break;
    case Type::Int8:
        ok = readValues<int8_t>([&](uint32_t* n, int8_t* v) { return i->GetInt8s(device, c, p, n, v); }, r.count, out);
        break;
    case Type::Int16:
        ok = readValues<int16_t>([&](uint32_t* n, int16_t* v) { return i->GetInt16s(device, c, p, n, v); }, r.count,
                                 out);
        break;
    case Type::Int32:
        ok = readValues<int32_t>([&](uint32_t* n, int32_t* v) { return i->GetInt32s(device, c, p, n, v); }, r.count,
                                 out);
        break;
    case Type::Float:
        ok = readValues<double>([&](uint32_t* n, double* v) { return i->GetFloats(device, c, p, n, v); }, r.count,
                                out);
        break;
    }
    if (!ok)
        return false;
    for (int k = 0; k < r.count; ++k) {
        if (std::isnan(out[k]))
            return false;
        // Reported values get the same limits as sent ones, so a lift of -2.5 from the camera is
        // seen as -2.
        out[k] = clampComponent(r, k, out[k]);
    }
    return true;
}

// Sends a row's values after clamping a copy; in must hold r.count doubles and may be null only
// when that count is 0. relative matters for Float rows alone, where the values are added to the
// current ones, and the offsets themselves are clamped to the row's range.
bool APICameraControl::sendRow(Id id, uint32_t device, const double* in, bool relative)
{
    const Row& r = row(id);
    if (!m_interface)
        return false;
    IVynSwitcherCameraControl* i = m_interface;
    const uint32_t c = r.category, p = r.parameter, n = uint32_t(r.count);
    double v[4] = {0, 0, 0, 0};
    for (int k = 0; k < r.count; ++k) {
        // One NaN rejects the whole set before anything is sent, so the camera never gets half of
        // a change.
        if (std::isnan(in[k]))
            return false;
        v[k] = clampComponent(r, k, in[k]);
    }
    // Stands as the answer if no case of the switch applies.
    HRESULT result = E_FAIL;
    switch (r.type) {
    case Type::Flag: {
        // A trigger has no payload: the call itself, with a count of 0 and no array, is the
        // command.
        if (r.count == 0) {
            result = r.toggle ? i->ToggleFlags(device, c, p, 0, nullptr) : i->SetFlags(device, c, p, 0, nullptr);
            break;
        }
        bool flags[4];
        for (int k = 0; k < r.count; ++k)
            flags[k] = v[k] != 0;
        result = i->SetFlags(device, c, p, n, flags);
        break;
    }
    case Type::Int8: {
        int8_t x[4];
        toInts(v, r.count, x);
        result = i->SetInt8s(device, c, p, n, x);
        break;
    }
    case Type::Int16: {
        int16_t x[4];
        toInts(v, r.count, x);
        result = i->SetInt16s(device, c, p, n, x);
        break;
    }
    case Type::Int32: {
        int32_t x[4];
        toInts(v, r.count, x);
        result = i->SetInt32s(device, c, p, n, x);
        break;
    }
    case Type::Float:
        result = relative ? i->OffsetFloats(device, c, p, n, v) : i->SetFloats(device, c, p, n, v);
        break;
    }
    // Any non-negative HRESULT counts as success, S_FALSE included.
    return result >= 0;
}

bool APICameraControl::setPeriodicFlushRow(Id id, uint32_t device, bool enabled)
{
    const Row& r = row(id);
    return m_interface && m_interface->SetParameterPeriodicFlushEnabled(device, r.category, r.parameter, enabled) >= 0;
}

// Emits the current values again by treating each listed parameter as just changed. It runs on the
// caller's thread without the sink's mutex, and unreadable parameters are skipped silently.
void APICameraControl::flush(QList<uint32_t> devices)
{
    for (uint32_t device : devices)
        for (Id id : kFlushOrder)
            ParameterChanged(device, row(id).category, row(id).parameter);
}

// Gives a device starting values for what it does not yet report; a readable parameter keeps its
// value, apart from the colour bars time. What was sent successfully is noted per device for
// reportsDefaults().
void APICameraControl::setDefaults(uint32_t device)
{
    if (!m_interface)
        return;
    double v[4];
    QList<Id>& sent = m_defaultsSent[device];
    // A relative nudge sets nothing the camera need report back.
    auto fill = [&](Id id, bool relative = false) {
        // The order of the tests matters: a successful read ends it before anything is sent, and
        // only an accepted absolute send is recorded.
        if (!readRow(id, device, v) && sendRow(id, device, row(id).defaults, relative) && !relative)
            sent.append(id);
    };
    fill(Focus, true);
    fill(ApertureFstop);
    fill(SensorNDFilter);
    // Either scale being readable means the gain is known. Otherwise setSensorGain(0) sends 0 dB
    // and, through the map, ISO 200; the dB row alone is recorded.
    if (!readRow(SensorGainDecibels, device, v) && !readRow(SensorGainHundredISO, device, v) &&
        setSensorGain(device, 0))
        sent.append(SensorGainDecibels);
    fill(ManualWhiteBalance);
    fill(Exposure);
    fill(DetailLevel);
    // Sent without a read first, so a time already set on the camera is replaced by 0.
    if (sendRow(ColourBarsDisplayTime, device, row(ColourBarsDisplayTime).defaults))
        sent.append(ColourBarsDisplayTime);
    for (Id id : {LiftAdjust, GammaAdjust, GainAdjust, OffsetAdjust, ContrastAdjust, LumaContrib, ColourAdjust, PanTilt})
        fill(id);
}

// Tells whether each default sent to the device can now be read back. It tests readability, not
// the value, so a later change by the user does not matter.
bool APICameraControl::reportsDefaults(uint32_t device) const
{
    const auto it = m_defaultsSent.find(device);
    // Nothing was ever sent to this device, so there is nothing to wait for.
    if (it == m_defaultsSent.end())
        return true;
    double v[4];
    for (Id id : it->second)
        if (!readRow(id, device, v))
            return false;
    return true;
}

// Switches the gains and the listed rows one by one and ignores the results, so one refusal does
// not stop the rest. ApertureFstop is not among them and is switched by
// setApertureFstopPeriodicFlush().
void APICameraControl::setPeriodicFlush(uint32_t device, bool enabled)
{
    setSensorGainPeriodicFlush(device, enabled);
    for (Id id : kPeriodicFlushOrder)
        setPeriodicFlushRow(id, device, enabled);
}

// Sets the gain on both scales, dB first. 12 sends 12 dB and then 8 for ISO 800; 10 has no ISO
// entry, so only the dB value goes out and the result is true. If the ISO step fails the result is
// false although the dB gain has already been sent.
bool APICameraControl::setSensorGain(uint32_t device, int8_t gainInDecibels)
{
    const double db = gainInDecibels;
    if (!sendRow(SensorGainDecibels, device, &db))
        return false;
    const auto iso = kDecibelsToHundredISOMap.find(gainInDecibels);
    if (iso == kDecibelsToHundredISOMap.end())
        return true;
    const double hundreds = iso->second;
    return sendRow(SensorGainHundredISO, device, &hundreds);
}

bool APICameraControl::setSensorGainPeriodicFlush(uint32_t device, bool enabled)
{
    // If the dB row refuses, the ISO row is left untouched.
    if (!setPeriodicFlushRow(SensorGainDecibels, device, enabled))
        return false;
    return setPeriodicFlushRow(SensorGainHundredISO, device, enabled);
}

// ---- typed getters and setters over the rows --------------------------------------------------

namespace {

// Lets callers pass null for a component they do not want.
template <class T>
void put(T* out, double v)
{
    if (out)
        *out = T(v);
}

} // namespace

// The getters write their outputs only after a successful read, so on false the caller's variables
// keep their values. T has to be able to hold the row's type.
#define GETTER1(name, id, T)                                                                                    \
    bool APICameraControl::name(uint32_t device, T* out)                                                        \
    {                                                                                                           \
        double v[4];                                                                                            \
        if (!readRow(id, device, v))                                                                            \
            return false;                                                                                       \
        put(out, v[0]);                                                                                         \
        return true;                                                                                            \
    }
#define GETTER2(name, id, T)                                                                                    \
    bool APICameraControl::name(uint32_t device, T* a, T* b)                                                    \
    {                                                                                                           \
        double v[4];                                                                                            \
        if (!readRow(id, device, v))                                                                            \
            return false;                                                                                       \
        put(a, v[0]);                                                                                           \
        put(b, v[1]);                                                                                           \
        return true;                                                                                            \
    }
#define GETTER4(name, id)                                                                                       \
    bool APICameraControl::name(uint32_t device, double* r, double* g, double* b, double* y)                   \
    {                                                                                                           \
        double v[4];                                                                                            \
        if (!readRow(id, device, v))                                                                            \
            return false;                                                                                       \
        put(r, v[0]);                                                                                           \
        put(g, v[1]);                                                                                           \
        put(b, v[2]);                                                                                           \
        put(y, v[3]);                                                                                           \
        return true;                                                                                            \
    }
// The number in a setter's name must equal the row's count, because sendRow() reads that many
// doubles from the array built here. A double holds each int32_t exactly, so the detour loses
// nothing.
#define SETTER1(name, id, T)                                                                                    \
    bool APICameraControl::name(uint32_t device, T value)                                                       \
    {                                                                                                           \
        const double v[1] = {double(value)};                                                                    \
        return sendRow(id, device, v);                                                                          \
    }
#define SETTER2(name, id, T)                                                                                    \
    bool APICameraControl::name(uint32_t device, T a, T b)                                                      \
    {                                                                                                           \
        const double v[2] = {double(a), double(b)};                                                             \
        return sendRow(id, device, v);                                                                          \
    }
#define SETTER4(name, id)                                                                                       \
    bool APICameraControl::name(uint32_t device, double r, double g, double b, double y)                       \
    {                                                                                                           \
        const double v[4] = {r, g, b, y};                                                                       \
        return sendRow(id, device, v);                                                                          \
    }
// Only for rows with a count of 0: the null array would be read for any other.
#define ACTION(name, id)                                                                                        \
    bool APICameraControl::name(uint32_t device) { return sendRow(id, device, nullptr); }
// Sends the row's defaults as ordinary absolute values: lift, gamma and offset go to 0, gain to 1.
#define RESET(name, id)                                                                                         \
    bool APICameraControl::name(uint32_t device) { return sendRow(id, device, row(id).defaults); }
#define PERIODIC(name, id)                                                                                      \
    bool APICameraControl::name(uint32_t device, bool enabled) { return setPeriodicFlushRow(id, device, enabled); }

// The type given here matches the row's data type in kRows; change both together.
GETTER1(getFocus, Focus, double)
GETTER1(getApertureFstop, ApertureFstop, double)
GETTER1(getZoomNorm, ZoomNorm, double)
GETTER1(getContinuousZoomSpeed, ContinuousZoomSpeed, double)
GETTER1(getSensorGainInHundredISO, SensorGainHundredISO, int8_t)
GETTER1(getSensorGainInDecibels, SensorGainDecibels, int8_t)
GETTER2(getManualWhiteBalance, ManualWhiteBalance, int16_t)
GETTER1(getExposure, Exposure, int32_t)
GETTER1(getDetailLevel, DetailLevel, int8_t)
GETTER1(getSensorNDFilter, SensorNDFilter, double)
GETTER1(getTestPattern, TestPattern, bool)
GETTER1(getColourBarsDisplayTime, ColourBarsDisplayTime, int8_t)
GETTER4(getLiftAdjust, LiftAdjust)
GETTER4(getGammaAdjust, GammaAdjust)
GETTER4(getGainAdjust, GainAdjust)
GETTER4(getOffsetAdjust, OffsetAdjust)
GETTER2(getContrastAdjust, ContrastAdjust, double)
GETTER1(getLumaContrib, LumaContrib, double)
GETTER2(getColourAdjust, ColourAdjust, double)
GETTER2(getPanTilt, PanTilt, double)

bool APICameraControl::offsetFocus(uint32_t device, double focus)
{
    // A step from the present focus rather than a position: 0.25 is added to whatever the camera
    // has.
    const double v[1] = {focus};
    return sendRow(Focus, device, v, true);
}
// Out-of-range arguments are clamped, not refused: an f-stop of 20 is sent as 10 and still returns
// true if the switcher accepts it. Gain has no plain setter here, since setSensorGain() keeps the
// two scales in step.
SETTER1(setApertureFstop, ApertureFstop, double)
SETTER1(setZoomNorm, ZoomNorm, double)
SETTER1(setContinuousZoomSpeed, ContinuousZoomSpeed, double)
SETTER2(setManualWhiteBalance, ManualWhiteBalance, int16_t)
SETTER1(setExposure, Exposure, int32_t)
SETTER1(setDetailLevel, DetailLevel, int8_t)
SETTER1(setSensorNDFilter, SensorNDFilter, double)
SETTER1(setTestPattern, TestPattern, bool)
SETTER1(setColourBarsDisplayTime, ColourBarsDisplayTime, int8_t)
SETTER4(setLiftAdjust, LiftAdjust)
SETTER4(setGammaAdjust, GammaAdjust)
SETTER4(setGainAdjust, GainAdjust)
SETTER4(setOffsetAdjust, OffsetAdjust)
SETTER2(setContrastAdjust, ContrastAdjust, double)
SETTER1(setLumaContrib, LumaContrib, double)
SETTER2(setColourAdjust, ColourAdjust, double)
SETTER2(setPanTilt, PanTilt, double)

ACTION(triggerAutoFocus, AutoFocus)
ACTION(triggerAutoAperture, AutoAperture)
ACTION(triggerAutoWhiteBalance, AutoWhiteBalance)
ACTION(restoreAutoWhiteBalance, RestoreAutoWhiteBalance)
ACTION(resetToDefaultCorrections, ResetCorrections)
RESET(resetLiftAdjust, LiftAdjust)
RESET(resetGammaAdjust, GammaAdjust)
RESET(resetGainAdjust, GainAdjust)
RESET(resetOffsetAdjust, OffsetAdjust)

PERIODIC(setApertureFstopPeriodicFlush, ApertureFstop)
PERIODIC(setSensorNDFilterPeriodicFlush, SensorNDFilter)
PERIODIC(setManualWhiteBalancePeriodicFlush, ManualWhiteBalance)
PERIODIC(setExposurePeriodicFlush, Exposure)
PERIODIC(setDetailLevelPeriodicFlush, DetailLevel)
PERIODIC(setColourBarsDisplayTimePeriodicFlush, ColourBarsDisplayTime)
PERIODIC(setLiftAdjustPeriodicFlush, LiftAdjust)
PERIODIC(setGammaAdjustPeriodicFlush, GammaAdjust)
PERIODIC(setGainAdjustPeriodicFlush, GainAdjust)
PERIODIC(setOffsetAdjustPeriodicFlush, OffsetAdjust)
PERIODIC(setContrastAdjustPeriodicFlush, ContrastAdjust)
PERIODIC(setLumaContribPeriodicFlush, LumaContrib)
PERIODIC(setColourAdjustPeriodicFlush, ColourAdjust)
