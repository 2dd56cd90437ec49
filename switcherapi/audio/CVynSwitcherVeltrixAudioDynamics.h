// Dynamics sections of the Veltrix mixer: the container (makeup gain, meters before and after,
// peak resets) and its processors. The master output has a compressor and a limiter, each source
// an expander, a compressor and a limiter; the traits below give each variant's messages,
// offsets and change-mask bits. None counts references: AddRef and Release go to the parent.
#pragma once

#include "CVynSwitcherVeltrixCommon.h"
#include "WireAtom.h"

#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>

namespace vyn_veltrix {

// Presents the dynamics section of the master output or of a source as COM objects that answer
// from a cached copy of the mixer's state. A Dynamics container owns a compressor, a limiter and,
// for a source, an expander. Its Handle methods take incoming messages, pass processor messages
// down, and split a levels message between its own subscribers and the processors. Getters decode
// the cache through the traits tables; setters only send a change message and leave the cache to
// the next properties message. Param indexes those tables, so its order must match kParamEvents
// and the kParams rows.
enum Param { kEnabled, kGateMode, kThreshold, kRange, kRatio, kAttack, kHold, kRelease, kParamCount };

// A processor parameter: offsets in the state and the change message (width 0: not present).
struct ParamSpec {
    uint16_t state;
    // Kept apart from the state offset because the two can differ: the master compressor's enabled
    // byte is read at 8 but written at 9.
    uint16_t change;
    // In bytes: 1 for the switches, 2 for range and ratio, 4 for the rest. A 2-byte unsigned value
    // in hundredths ends at 655.35.
    uint8_t width;
    // True for the threshold alone, the one parameter that can be negative.
    bool isSigned;
    // Bit in the change mask that marks this field as set. SetRaw narrows it to uint8_t, and the
    // expander already uses all eight bits up to 0x80.
    uint8_t bit;
};

// Event codes in Param order. The Processor constructor copies an entry only where the traits give
// a width, so compressors and limiters do not watch for "gtmC" or "rngC".
const uint32_t kParamEvents[kParamCount] = {VynFourCC("enbC"), VynFourCC("gtmC"), VynFourCC("thrC"), VynFourCC("rngC"),
                                            VynFourCC("rtoC"), VynFourCC("atkC"), VynFourCC("hldC"), VynFourCC("rlsC")};

// ---------------------------------------------------------------------------------------------
// Processor traits

struct MasterCompressorTraits {
    using State = TyvAtomVeltrixAudioMixerMasterOutCompressorProperties;
    using Change = TyvAtomChangeVeltrixAudioMixerMasterOutCompressorProperties;
    static constexpr bool kSource = false;
    // The reset flags share one field: 1 is the whole section, 2 the expander, 4 the compressor
    // and 8 the limiter, for the master and for sources alike.
    static constexpr uint16_t kResetFlag = 4;
    static constexpr uint16_t kReductionOffset = 16; // in "FDLv"
    // One row per Param: state offset, change offset, width, signedness, mask bit. The threshold
    // row {12, 12, 4, true, 0x02} means a signed 4-byte value at 12 in both messages, sent with
    // mask 0x02. Rows of zeros stand for gate mode and range, which a compressor lacks.
    static constexpr ParamSpec kParams[kParamCount] = {
        {8, 9, 1, false, 0x01}, {0, 0, 0, false, 0},     {12, 12, 4, true, 0x02},  {0, 0, 0, false, 0},
        {16, 16, 2, false, 0x04}, {20, 20, 4, false, 0x08}, {24, 24, 4, false, 0x10}, {28, 28, 4, false, 0x20}};
};
struct MasterLimiterTraits {
    using State = TyvAtomVeltrixAudioMixerMasterOutLimiterProperties;
    using Change = TyvAtomChangeVeltrixAudioMixerMasterOutLimiterProperties;
    static constexpr bool kSource = false;
    static constexpr uint16_t kResetFlag = 8;
    // Directly after the compressor's 2-byte reduction at 16 in the same message.
    static constexpr uint16_t kReductionOffset = 18;
    // Without a ratio the later fields move up: attack is at 16 with bit 0x04 here, but at 20 with
    // bit 0x08 in the compressor. Rows cannot be copied between the two.
    static constexpr ParamSpec kParams[kParamCount] = {
        {8, 9, 1, false, 0x01}, {0, 0, 0, false, 0},     {12, 12, 4, true, 0x02},  {0, 0, 0, false, 0},
        {0, 0, 0, false, 0},    {16, 16, 4, false, 0x04}, {20, 20, 4, false, 0x08}, {24, 24, 4, false, 0x10}};
};
struct SourceExpanderTraits {
    using State = TyvAtomVeltrixAudioMixerInputSourceExpanderProperties;
    using Change = TyvAtomChangeVeltrixAudioMixerInputSourceExpanderProperties;
    static constexpr bool kSource = true;
    static constexpr uint16_t kResetFlag = 2;
    static constexpr uint16_t kReductionOffset = 26; // in "FMLv"
    // The only table with all eight parameters. State and change offsets agree in the source
    // tables, unlike the enabled byte of the master ones.
    static constexpr ParamSpec kParams[kParamCount] = {
        {24, 24, 1, false, 0x01}, {25, 25, 1, false, 0x02}, {28, 28, 4, true, 0x04},  {32, 32, 2, false, 0x08},
        {34, 34, 2, false, 0x10}, {36, 36, 4, false, 0x20}, {40, 40, 4, false, 0x40}, {44, 44, 4, false, 0x80}};
};
struct SourceCompressorTraits {
    using State = TyvAtomVeltrixAudioMixerInputSourceCompressorProperties;
    using Change = TyvAtomChangeVeltrixAudioMixerInputSourceCompressorProperties;
    static constexpr bool kSource = true;
    static constexpr uint16_t kResetFlag = 4;
    // Between the expander's reduction at 26 and the limiter's at 30; each is 2 bytes wide.
    static constexpr uint16_t kReductionOffset = 28;
    // Mask bits are packed over the parameters that exist, so the threshold is 0x02 here but 0x04
    // in the expander, which has a gate mode before it.
    static constexpr ParamSpec kParams[kParamCount] = {
        {24, 24, 1, false, 0x01}, {0, 0, 0, false, 0},      {28, 28, 4, true, 0x02},  {0, 0, 0, false, 0},
        {32, 32, 2, false, 0x04}, {36, 36, 4, false, 0x08}, {40, 40, 4, false, 0x10}, {44, 44, 4, false, 0x20}};
};
struct SourceLimiterTraits {
    using State = TyvAtomVeltrixAudioMixerInputSourceLimiterProperties;
    using Change = TyvAtomChangeVeltrixAudioMixerInputSourceLimiterProperties;
    static constexpr bool kSource = true;
    static constexpr uint16_t kResetFlag = 8;
    static constexpr uint16_t kReductionOffset = 30;
    // With no ratio, attack takes offset 32 and bit 0x04, the place the source compressor gives to
    // its ratio.
    static constexpr ParamSpec kParams[kParamCount] = {
        {24, 24, 1, false, 0x01}, {0, 0, 0, false, 0},      {28, 28, 4, true, 0x02},  {0, 0, 0, false, 0},
        {0, 0, 0, false, 0},      {32, 32, 4, false, 0x04}, {36, 36, 4, false, 0x08}, {40, 40, 4, false, 0x10}};
};

// The dynamics reset message of a variant: "RICD" (addressed) for a source, "RMOD" otherwise.
template <bool Source> HRESULT SendDynamicsReset(const Link& link, uint16_t flags)
{
    // An ordinary if, so both branches are compiled for both variants and each must stay valid
    // code for either.
    if (Source)
        return SendAddressed<TyvAtomResetVeltrixAudioMixerInputSourceDynamics>(link, 8, {24, 2, flags});
    return Send<TyvAtomResetVeltrixAudioMixerMasterOutDynamics>(link, {{8, 2, flags}});
}

// ---------------------------------------------------------------------------------------------
// Processors

template <class Iface, class Callback, class Traits> class Processor : public Iface {
public:
    // Reports failure through the flag, since a constructor returns nothing. A parent is required
    // because the reference count lives there, and the link needs a root or a source to send
    // through.
    Processor(const Link& link, IUnknown* parent, const CFUUIDBytes& iid, bool& failed)
        : mLink(link), mParent(parent), mIid(iid)
    {
        failed = !(parent && (link.root || link.source) && mCore.Init());
        // Builds the watch list from the parameters that have a width: eight entries for the
        // expander, six for a compressor, five for a limiter.
        for (int p = 0; p < kParamCount; ++p)
            if (Traits::kParams[p].width)
                mWatch[mWatchCount++] = Watch{Traits::kParams[p].state, Traits::kParams[p].width, kParamEvents[p]};
    }
    ~Processor() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        // Answers with the IID given to the constructor, as one template serves three interfaces.
        return vyn_audio::AnswerSelf(static_cast<Iface*>(this), iid, mIid, out);
    }
    // The count climbs from processor to container to the container's parent, so a client holding
    // just a processor keeps the whole chain alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return mParent->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mParent->Release(); }
    // Uses the section's shared reset message with this processor's own flag, so the other
    // processors are not named in it.
    HRESULT STDMETHODCALLTYPE Reset() override { return SendDynamicsReset<Traits::kSource>(mLink, Traits::kResetFlag); }
    HRESULT STDMETHODCALLTYPE AddCallback(Callback* callback) override { return mCore.mSubscribers.AddCallback(callback); }
    HRESULT STDMETHODCALLTYPE RemoveCallback(Callback* callback) override
    {
        return mCore.mSubscribers.RemoveCallback(callback);
    }

    // Passes the count along with the array because only the first mWatchCount entries are filled
    // in.
    void HandleProperties(const void* atom) { mCore.Apply(atom, 1, mWatch, mWatchCount); }
    // Gain reduction: hundredths of a dB, no silence floor.
    void HandleLevels(const void* atom)
    {
        // The cast to int16_t brings back the sign that the unsigned read loses: a stored -350
        // arrives as 65186 and becomes -3.5 dB.
        const double value = int16_t(vyn_wire::HostU16(atom, Traits::kReductionOffset)) / 100.0;
        // The reduction is one figure for the processor, so the count is 1 for a stereo source
        // too. The pointer refers to a local and is good only during the call.
        mCore.mSubscribers.NotifyAll([&](Callback* cb) { cb->GainReductionLevelNotification(1, &value); });
    }
    bool IsValid() const { return mCore.Valid() == 1; }

protected:
    // For parameters the variant really has. An absent one has a zero offset, so this would read
    // the first byte of the message instead.
    HRESULT GetBool(Param p, bool* out)
    {
        if (!out)
            return E_POINTER;
        const ParamSpec& s = Traits::kParams[p];
        *out = mCore.Read(s.state, 1, false) != 0;
        return S_OK;
    }
    // The cache holds hundredths: a threshold of -2050 is returned as -20.5 and a ratio of 250 as
    // 2.5. Width and sign come from the table, as a negative threshold read unsigned would turn
    // into a huge positive number.
    HRESULT GetNumber(Param p, double* out)
    {
        if (!out)
            return E_POINTER;
        const ParamSpec& s = Traits::kParams[p];
        *out = double(mCore.Read(s.state, s.width, s.isSigned)) / 100.0;
        return S_OK;
    }
    // Sends one field with its single mask bit, so the message marks no other parameter as
    // changed. The cache is not touched; a getter called right afterwards can still return the old
    // value.
    HRESULT SetRaw(Param p, uint64_t raw)
    {
        const ParamSpec& s = Traits::kParams[p];
        const WireValue v{s.change, s.width, raw};
        if (Traits::kSource)
            return SendAddressed<typename Traits::Change>(mLink, 10, v, uint8_t(s.bit));
        return Send<typename Traits::Change>(mLink, {v}, uint8_t(s.bit));
    }
    HRESULT SetBool(Param p, bool value) { return SetRaw(p, value ? 1 : 0); }
    // Undoes the scaling of GetNumber: -20.5 goes out as -2050. A value that cannot be converted
    // to the field's width and sign gives E_INVALIDARG and nothing is sent.
    HRESULT SetNumber(Param p, double value)
    {
        const ParamSpec& s = Traits::kParams[p];
        int64_t raw;
        if (!VeltrixAudioUtil::ToHundredths(value, s.width, s.isSigned, raw))
            return E_INVALIDARG;
        // Casting a negative number to uint64_t keeps its two's complement bits; the field width
        // decides how many low bytes count, 0xFFFFF7FE for -2050 in four bytes.
        return SetRaw(p, uint64_t(raw));
    }

    const Link mLink;
    // Not a counted reference. The parent owns this object, and a reference back would keep both
    // alive for good.
    IUnknown* const mParent;
    const CFUUIDBytes mIid;
    // Mutable so that the const IsValid can call into the core.
    mutable Core<Callback, Traits::State::kFixedSize> mCore;
    // Room for every Param; variants with fewer parameters leave the tail unused.
    Watch mWatch[kParamCount] = {};
    size_t mWatchCount = 0;
};

// Makes the getter and setter pair for a switch. The explicit this-> is needed in Compressor and
// Limiter, whose base depends on a template argument and is not searched for plain names.
#define VYN_VELTRIX_BOOL(Name, P)                                                                                    \
    HRESULT STDMETHODCALLTYPE Get##Name(bool* v) override { return this->GetBool(P, v); }                            \
    HRESULT STDMETHODCALLTYPE Set##Name(bool v) override { return this->SetBool(P, v); }
// The same for a number. A parameter used here needs a row with a width in the kParams of each
// traits type the class is used with.
#define VYN_VELTRIX_NUMBER(Name, P)                                                                                  \
    HRESULT STDMETHODCALLTYPE Get##Name(double* v) override { return this->GetNumber(P, v); }                        \
    HRESULT STDMETHODCALLTYPE Set##Name(double v) override { return this->SetNumber(P, v); }

class Expander final : public Processor<IVynSwitcherVeltrixAudioExpander, IVynSwitcherVeltrixAudioExpanderCallback,
                                        SourceExpanderTraits> {
public:
    Expander(const Link& link, IUnknown* parent, bool& failed)
        : Processor(link, parent, IID_IVynSwitcherVeltrixAudioExpander, failed)
    {
    }
    VYN_VELTRIX_BOOL(Enabled, kEnabled)
    VYN_VELTRIX_BOOL(GateMode, kGateMode)
    VYN_VELTRIX_NUMBER(Threshold, kThreshold)
    VYN_VELTRIX_NUMBER(Range, kRange)
    VYN_VELTRIX_NUMBER(Ratio, kRatio)
    VYN_VELTRIX_NUMBER(Attack, kAttack)
    VYN_VELTRIX_NUMBER(Hold, kHold)
    VYN_VELTRIX_NUMBER(Release, kRelease)
};

template <class Traits>
class Compressor final
    : public Processor<IVynSwitcherVeltrixAudioCompressor, IVynSwitcherVeltrixAudioCompressorCallback, Traits> {
public:
    // The base is written out in full because it depends on Traits; Expander, with a fixed base,
    // can just say Processor.
    Compressor(const Link& link, IUnknown* parent, bool& failed)
        : Processor<IVynSwitcherVeltrixAudioCompressor, IVynSwitcherVeltrixAudioCompressorCallback, Traits>(
              link, parent, IID_IVynSwitcherVeltrixAudioCompressor, failed)
    {
    }
    VYN_VELTRIX_BOOL(Enabled, kEnabled)
    VYN_VELTRIX_NUMBER(Threshold, kThreshold)
    VYN_VELTRIX_NUMBER(Ratio, kRatio)
    VYN_VELTRIX_NUMBER(Attack, kAttack)
    VYN_VELTRIX_NUMBER(Hold, kHold)
    VYN_VELTRIX_NUMBER(Release, kRelease)
};

// Offers no ratio, in step with the zero rows in both limiter tables.
template <class Traits>
class Limiter final : public Processor<IVynSwitcherVeltrixAudioLimiter, IVynSwitcherVeltrixAudioLimiterCallback, Traits> {
public:
    Limiter(const Link& link, IUnknown* parent, bool& failed)
        : Processor<IVynSwitcherVeltrixAudioLimiter, IVynSwitcherVeltrixAudioLimiterCallback, Traits>(
              link, parent, IID_IVynSwitcherVeltrixAudioLimiter, failed)
    {
    }
    VYN_VELTRIX_BOOL(Enabled, kEnabled)
    VYN_VELTRIX_NUMBER(Threshold, kThreshold)
    VYN_VELTRIX_NUMBER(Attack, kAttack)
    VYN_VELTRIX_NUMBER(Hold, kHold)
    VYN_VELTRIX_NUMBER(Release, kRelease)
};

#undef VYN_VELTRIX_BOOL
#undef VYN_VELTRIX_NUMBER

// ---------------------------------------------------------------------------------------------
// Containers

struct MasterDynamicsTraits {
    using State = TyvAtomVeltrixAudioMixerMasterOutProperties;
    static constexpr bool kSource = false;
    // The master's makeup gain is at 16 in the state and in the change message; a source has it at
    // 44 in the state but at 40 in the change.
    static constexpr uint16_t kMakeupState = 16;
    // The levels message runs without gaps: input levels at 8 and 10, input peaks at 12 and 14,
    // the reductions at 16 and 18, then output levels and peaks from 20 to 27.
    static constexpr uint16_t kInputLevels = 8;   // "FDLv"
    static constexpr uint16_t kOutputLevels = 20;
};
struct SourceDynamicsTraits {
    using State = TyvAtomVeltrixAudioMixerInputSourceProperties;
    static constexpr bool kSource = true;
    static constexpr uint16_t kMakeupState = 44;
    // Input levels and peaks fill 18 to 25, the three reductions follow at 26, 28 and 30, and the
    // output meters start at 32.
    static constexpr uint16_t kInputLevels = 18;  // "FMLv"
    static constexpr uint16_t kOutputLevels = 32;
};

template <class Traits> class Dynamics final : public IVynSwitcherVeltrixAudioDynamicsProcessor {
public:
    using CompressorT = Compressor<std::conditional_t<Traits::kSource, SourceCompressorTraits, MasterCompressorTraits>>;
    using LimiterT = Limiter<std::conditional_t<Traits::kSource, SourceLimiterTraits, MasterLimiterTraits>>;

    // The processors are made right after the mutex (expander first for a source); a processor
    // that cannot be made stays absent.
    Dynamics(const Link& link, IUnknown* parent, bool& failed) : mLink(link), mParent(parent)
    {
        // Stays true through the early return, so each way out before the last line counts as
        // failure. A missing processor does not; it shows up later in GetProcessor and IsValid.
        failed = true;
        if (!parent || !(link.root || link.source) || !mCore.Init())
            return;
        if (Traits::kSource)
            mExpander.reset(Create<Expander>(link, this));
        // The processors get this as their parent, so their AddRef and Release pass through the
        // container. They must not be asked for references until the container is complete.
        mCompressor.reset(Create<CompressorT>(link, this));
        mLimiter.reset(Create<LimiterT>(link, this));
        failed = false;
    }
    ~Dynamics() override
    {
        // Explicit resets fix the order as expander, compressor, limiter; left to the members it
        // would be the reverse. It also removes the processors while the container they point to
        // still exists.
        mExpander.reset();
        mCompressor.reset();
        mLimiter.reset();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        return vyn_audio::AnswerSelf(static_cast<IVynSwitcherVeltrixAudioDynamicsProcessor*>(this), iid,
                                     IID_IVynSwitcherVeltrixAudioDynamicsProcessor, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return mParent->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mParent->Release(); }

    HRESULT STDMETHODCALLTYPE GetProcessor(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        IUnknown* found = nullptr;
        bool known = true;
        // On the master output the expander's IID is not recognised, so it falls through to
        // E_NOINTERFACE rather than E_FAIL.
        if (Traits::kSource && VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioExpander))
            found = static_cast<IVynSwitcherVeltrixAudioExpander*>(mExpander.get());
        else if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioCompressor))
            found = static_cast<IVynSwitcherVeltrixAudioCompressor*>(mCompressor.get());
        else if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioLimiter))
            found = static_cast<IVynSwitcherVeltrixAudioLimiter*>(mLimiter.get());
        else
            known = false;
        // A null processor converts to a null interface pointer, so one test covers an unknown IID
        // and an absent processor; the known flag tells them apart.
        if (!found) {
            *out = nullptr;
            return known ? E_FAIL : E_NOINTERFACE; // a processor that could not be made
        }
        // The caller receives a reference and must release it. It lands on the outermost parent,
        // which keeps the container alive as well.
        found->AddRef();
        *out = found;
        return S_OK;
    }
    // Goes through the gain conversion, with negative infinity as its second argument, where the
    // processors' numbers are simply divided by 100.
    HRESULT STDMETHODCALLTYPE GetMakeupGain(double* gain) override
    {
        if (!gain)
            return E_POINTER;
        *gain = VeltrixAudioUtil::ConvertFromTyvGain(int32_t(mCore.Read(Traits::kMakeupState, 4, true)),
                                                     -std::numeric_limits<double>::infinity());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMakeupGain(double gain) override
    {
        // NaN has no integer form and the conversion has no way to report an error, so it is
        // turned away here. Infinities are passed on to the conversion.
        if (std::isnan(gain))
            return E_INVALIDARG;
        // Going through uint32_t stops a negative gain from spreading into the upper half of the
        // 64-bit value: -600 becomes 0xFFFFFDA8.
        const uint64_t raw = uint32_t(VeltrixAudioUtil::ConvertToTyvGain(gain));
        // Offset 40 belongs to the change message; the state has this gain at 44. The mask is 16
        // bits wide here, and its bit follows the two the source equaliser uses in the same
        // message.
        if (Traits::kSource)
            return SendAddressed<TyvAtomChangeVeltrixAudioMixerInputSourceProperties>(mLink, 10, {40, 4, raw},
                                                                                      uint16_t(0x0020));
        return Send<TyvAtomChangeVeltrixAudioMixerMasterOutProperties>(mLink, {{16, 4, raw}}, uint8_t(0x04));
    }
    // Flag 1 addresses the section as a whole; the processors send 2, 4 or 8 in the same field.
    HRESULT STDMETHODCALLTYPE Reset() override { return SendDynamicsReset<Traits::kSource>(mLink, 1); }
    HRESULT STDMETHODCALLTYPE ResetInputPeakLevels() override { return ResetPeaks(1); }
    HRESULT STDMETHODCALLTYPE ResetOutputPeakLevels() override { return ResetPeaks(2); }
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioDynamicsProcessorCallback* cb) override
    {
        return mCore.mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioDynamicsProcessorCallback* cb) override
    {
        return mCore.mSubscribers.RemoveCallback(cb);
    }

    // The properties message that carries the makeup gain ("FAMP" or "FASP").
    void HandleProperties(const void* atom)
    {
        // The message also carries equaliser fields, but only the makeup gain is watched, so a
        // change to those raises no event from here.
        static const Watch watch[] = {{Traits::kMakeupState, 4, VynFourCC("mugC")}};
        mCore.Apply(atom, 1, watch);
    }
    void HandleExpanderProperties(const void* atom)
    {
        // A processor that could not be made is null for the container's whole life, so its
        // messages are dropped.
        if (mExpander)
            mExpander->HandleProperties(atom);
    }
    void HandleCompressorProperties(const void* atom)
    {
        if (mCompressor)
            mCompressor->HandleProperties(atom);
    }
    void HandleLimiterProperties(const void* atom)
    {
        if (mLimiter)
            mLimiter->HandleProperties(atom);
    }
    // "FDLv" or "FMLv": meters before and after the section, then each processor's gain reduction.
    void HandleLevels(const void* atom)
    {
        // The master output is taken as stereo; for a source the count is looked up on each
        // message.
        uint32_t n = 2;
        // If the channel count cannot be found, the whole message is skipped, gain reductions
        // included.
        if (Traits::kSource && !SourceChannelCount(mLink.source, n))
            return;
        // Two slots per meter are filled whatever the count, and n tells subscribers how many to
        // read. It must therefore never exceed 2.
        double in[2], inPeak[2], out[2], outPeak[2];
        for (int c = 0; c < 2; ++c) {
            in[c] = Level(atom, Traits::kInputLevels + 2 * c);
            // Peaks come 4 bytes after the levels, behind two 2-byte channels. For a source's
            // second channel the input level is at 20 and its peak at 24.
            inPeak[c] = Level(atom, Traits::kInputLevels + 4 + 2 * c);
            out[c] = Level(atom, Traits::kOutputLevels + 2 * c);
            outPeak[c] = Level(atom, Traits::kOutputLevels + 4 + 2 * c);
        }
        mCore.mSubscribers.NotifyAll(
            [&](IVynSwitcherVeltrixAudioDynamicsProcessorCallback* cb) { cb->InputLevelNotification(n, in, n, inPeak); });
        mCore.mSubscribers.NotifyAll([&](IVynSwitcherVeltrixAudioDynamicsProcessorCallback* cb) {
            cb->OutputLevelNotification(n, out, n, outPeak);
        });
        // The same message goes to each processor, which picks its own reduction by offset; the
        // master has no expander and skips this one.
        if (mExpander)
            mExpander->HandleLevels(atom);
        if (mCompressor)
            mCompressor->HandleLevels(atom);
        if (mLimiter)
            mLimiter->HandleLevels(atom);
    }

    bool IsValid() const
    {
        // Processors are made only in the constructor, so if one is missing the section can never
        // become valid.
        if (mCore.Valid() != 1 || !mCompressor || !mCompressor->IsValid() || !mLimiter || !mLimiter->IsValid())
            return false;
        // The expander counts only for a source; on the master its absence is normal.
        return !Traits::kSource || (mExpander && mExpander->IsValid());
    }

private:
    static double Level(const void* atom, uint16_t offset)
    {
        // The cast to int16_t must come before the conversion; otherwise a stored -1 would be
        // taken as 65535.
        return VeltrixAudioUtil::ConvertFromTyvLevel(int16_t(vyn_wire::HostU16(atom, offset)));
    }
    HRESULT ResetPeaks(uint16_t flags)
    {
        // A source has its own peak reset message with a 2-byte flag field, while the master
        // shares a message in which mask 0x02 selects its byte.
        if (Traits::kSource)
            return SendAddressed<TyvAtomResetVeltrixAudioMixerInputSourceLevelPeaks>(mLink, 8, {24, 2, flags});
        // The master-peak selector of "RFLP" is one byte.
        return Send<TyvAtomResetVeltrixAudioMixerLevelPeaks>(mLink, {{10, 1, flags}}, uint8_t(0x02));
    }

    const Link mLink;
    IUnknown* const mParent;
    mutable Core<IVynSwitcherVeltrixAudioDynamicsProcessorCallback, Traits::State::kFixedSize> mCore;
    // Stays null in the master variant, which is why its uses are guarded.
    std::unique_ptr<Expander> mExpander;
    std::unique_ptr<CompressorT> mCompressor;
    std::unique_ptr<LimiterT> mLimiter;
};

} // namespace vyn_veltrix

using CVynSwitcherVeltrixAudioMasterOutDynamicsProcessor = vyn_veltrix::Dynamics<vyn_veltrix::MasterDynamicsTraits>;
using CVynSwitcherVeltrixAudioSourceDynamicsProcessor = vyn_veltrix::Dynamics<vyn_veltrix::SourceDynamicsTraits>;
using CVynSwitcherVeltrixAudioMasterOutCompressor = vyn_veltrix::Compressor<vyn_veltrix::MasterCompressorTraits>;
using CVynSwitcherVeltrixAudioMasterOutLimiter = vyn_veltrix::Limiter<vyn_veltrix::MasterLimiterTraits>;
using CVynSwitcherVeltrixAudioSourceExpander = vyn_veltrix::Expander;
using CVynSwitcherVeltrixAudioSourceCompressor = vyn_veltrix::Compressor<vyn_veltrix::SourceCompressorTraits>;
using CVynSwitcherVeltrixAudioSourceLimiter = vyn_veltrix::Limiter<vyn_veltrix::SourceLimiterTraits>;
