// Parametric equalisers of the Veltrix mixer: one on the master output, one on every source, each
// with its bands. The traits give each variant's messages and offsets; the master-out equaliser
// creates bands only while the initial state arrives, a source's equaliser whenever a band is
// first reported.
#pragma once

#include "CVynSwitcherVeltrixCommon.h"
#include "GenericIterators.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace vyn_veltrix {

// Gives clients the equaliser of the master output or of a source, with its bands, as COM objects
// that answer from cached mixer state. Equaliser takes the general properties message itself and
// routes band messages by their index, creating a band when the variant allows it. Setters build a
// change message with one mask bit and send it over the link; the cache follows when the mixer
// reports back. Bands pass AddRef and Release to the equaliser and that to its parent, so the
// whole tree shares one lifetime. The traits keep separate state and change offsets, which must
// not be mixed.
struct MasterEqualiserTraits {
    using State = TyvAtomVeltrixAudioMixerMasterOutProperties;
    using Change = TyvAtomChangeVeltrixAudioMixerMasterOutProperties;
    using Mask = uint8_t;
    using Reset = TyvAtomResetVeltrixAudioMixerMasterOutEqualiser;
    using BandState = TyvAtomVeltrixAudioMixerMasterOutEqualiserBandProperties;
    using BandChange = TyvAtomChangeVeltrixAudioMixerMasterOutEqualiserBandProperties;
    static constexpr bool kSource = false;
    // Equaliser: state offsets, change offsets and bits.
    static constexpr uint16_t kBandCount = 8, kEnabled = 9, kGain = 12;
    static constexpr uint16_t kSetEnabled = 9, kSetGain = 12;
    // The same change message carries the makeup gain of the dynamics section under bit 0x04, so
    // that bit is taken.
    static constexpr Mask kEnabledBit = 0x01, kGainBit = 0x02;
    // Reset message: where the whole-equaliser byte and the band index go.
    static constexpr uint16_t kResetAll = 9, kResetBand = 10;
    // Band state offsets (index, enabled, supported shapes, shape, supported ranges, range,
    // frequency, gain, Q) and change offsets (index, enabled, shape, range, frequency, gain, Q).
    static constexpr uint16_t kBIndex = 8, kBEnabled = 9, kBShapes = 10, kBShape = 11, kBRanges = 12, kBRange = 13,
                              kBFrequency = 16, kBGain = 20, kBQ = 24;
    // The change message leaves out the supported shapes and ranges, so fields shift: the index
    // moves from 8 to 9 and the range from 13 to 12, while shape, frequency, gain and Q stay in
    // place.
    static constexpr uint16_t kCIndex = 9, kCEnabled = 10, kCShape = 11, kCRange = 12, kCFrequency = 16, kCGain = 20,
                              kCQ = 24;
};

struct SourceEqualiserTraits {
    using State = TyvAtomVeltrixAudioMixerInputSourceProperties;
    using Change = TyvAtomChangeVeltrixAudioMixerInputSourceProperties;
    using Mask = uint16_t;
    using Reset = TyvAtomResetVeltrixAudioMixerInputSourceEqualiser;
    using BandState = TyvAtomVeltrixAudioMixerInputSourceEqualiserBandProperties;
    using BandChange = TyvAtomChangeVeltrixAudioMixerInputSourceEqualiserBandProperties;
    static constexpr bool kSource = true;
    static constexpr uint16_t kBandCount = 36, kEnabled = 37, kGain = 40;
    // Not the state offsets: gain is read at 40 but written at 36. Offset 40 of this change
    // message is the makeup gain set by the dynamics section.
    static constexpr uint16_t kSetEnabled = 34, kSetGain = 36;
    // Sixteen bits wide, unlike the master's mask. The next bit, 0x0020, belongs to the makeup
    // gain.
    static constexpr Mask kEnabledBit = 0x0008, kGainBit = 0x0010;
    static constexpr uint16_t kResetAll = 24, kResetBand = 25;
    static constexpr uint16_t kBIndex = 24, kBEnabled = 25, kBShapes = 26, kBShape = 27, kBRanges = 28, kBRange = 29,
                              kBFrequency = 32, kBGain = 36, kBQ = 40;
    // From the shape on, the fields sit earlier than in the state: gain is read at 36 and written
    // at 32, and 36 in the change message is Q.
    static constexpr uint16_t kCIndex = 24, kCEnabled = 25, kCShape = 26, kCRange = 27, kCFrequency = 28, kCGain = 32,
                              kCQ = 36;
};

// A message of the variant, addressed for a source (input id at 10, source id at 16).
template <class Traits, class A, class Mask> HRESULT SendVariant(const Link& link, std::initializer_list<WireValue> v, Mask mask)
{
    if (!Traits::kSource)
        return Send<A>(link, v, mask);
    // Without the address the mixer could not tell which source is meant. The input id is cut to
    // its low 16 bits and the source id fills 16 to 23, so a source's own values begin at 24.
    std::vector<WireValue> all{{10, 2, uint64_t(link.inputId) & 0xFFFF}, {16, 8, uint64_t(link.sourceId)}};
    all.insert(all.end(), v.begin(), v.end());
    TyvOutgoingAtom<A> out(mask);
    // Must come before Get, as there is no buffer to write to if the allocation failed.
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    uint8_t* p = reinterpret_cast<uint8_t*>(out.Get());
    // A value is written only if it ends inside the message: 4 bytes at offset 36 need a fixed
    // size of at least 40. One that does not fit is left out without an error.
    for (const WireValue& w : all)
        if (w.offset + w.width <= A::kFixedSize)
            TyvStoreHostUnsigned(p + w.offset, w.width, w.value);
    // Has to follow the stores, which write in host byte order; a value stored after the
    // conversion would go out in the wrong order.
    return link.Send(out.PrepareForNetwork());
}

// One band, known to the mixer by its index. It caches the last band message for the getters, and
// its setters name the band in each change they send.
template <class Traits> class Band final : public IVynSwitcherVeltrixAudioEqualizerBand {
public:
    Band(const Link& link, IUnknown* parent, uint32_t index, bool& failed) : mLink(link), mParent(parent), mIndex(index)
    {
        // Evaluated left to right, so the core is not initialised when the parent or both link
        // pointers are missing.
        failed = !(parent && (link.root || link.source) && mCore.Init());
    }
    ~Band() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        return vyn_audio::AnswerSelf(static_cast<IVynSwitcherVeltrixAudioEqualizerBand*>(this), iid,
                                     IID_IVynSwitcherVeltrixAudioEqualizerBand, out);
    }
    // Goes to the equaliser and from there to its parent; a client holding only a band keeps the
    // equaliser and its other bands alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return mParent->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mParent->Release(); }

    HRESULT STDMETHODCALLTYPE GetEnabled(bool* v) override { return Get(v, Traits::kBEnabled, [](int64_t r) { return r != 0; }); }
    HRESULT STDMETHODCALLTYPE SetEnabled(bool v) override { return Set(0x01, {Traits::kCEnabled, 1, v ? 1u : 0u}); }
    // The mask keeps six bits, so higher ones never reach the client: a stored 0xC5 is returned as
    // 0x05. The ranges below keep four bits in the same way.
    HRESULT STDMETHODCALLTYPE GetSupportedShapes(uint32_t* v) override { return GetFlags(v, Traits::kBShapes, 0x3F); }
    HRESULT STDMETHODCALLTYPE GetShape(uint32_t* v) override { return GetFlags(v, Traits::kBShape, 0x3F); }
    HRESULT STDMETHODCALLTYPE SetShape(uint32_t v) override
    {
        uint8_t b;
        // The byte is used only after the conversion succeeds; an unknown shape gives E_INVALIDARG
        // and no message.
        if (!VeltrixAudioUtil::ConvertToTyvEqualiserBandShape(v, b))
            return E_INVALIDARG;
        return Set(0x02, {Traits::kCShape, 1, b});
    }
    HRESULT STDMETHODCALLTYPE GetSupportedFrequencyRanges(uint32_t* v) override { return GetFlags(v, Traits::kBRanges, 0x0F); }
    HRESULT STDMETHODCALLTYPE GetFrequencyRange(uint32_t* v) override { return GetFlags(v, Traits::kBRange, 0x0F); }
    HRESULT STDMETHODCALLTYPE SetFrequencyRange(uint32_t v) override
    {
        uint8_t b;
        if (!VeltrixAudioUtil::ConvertToTyvEqualiserBandRange(v, b))
            return E_INVALIDARG;
        return Set(0x04, {Traits::kCRange, 1, b});
    }
    HRESULT STDMETHODCALLTYPE GetFrequencyRangeMinMax(uint32_t range, uint32_t* minimum, uint32_t* maximum) override
    {
        if (!minimum || !maximum)
            return E_POINTER;
        // Results go to locals first, so the caller's variables stay unchanged when the range is
        // unknown.
        uint32_t lo = 0, hi = 0;
        // Only the chosen side is evaluated. The master variant goes through the root pointer, so
        // its link must have one.
        const bool found = Traits::kSource ? SourceBandRange(mLink.source, range, lo, hi)
                                           : mLink.root->LookupVeltrixEqualiserBandFreqRange(range, lo, hi);
        if (!found)
            return E_INVALIDARG;
        *minimum = lo;
        *maximum = hi;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFrequency(uint32_t* v) override
    {
        // Four bytes, unsigned and unscaled, unlike gain and Q, which are kept in hundredths.
        return Get(v, Traits::kBFrequency, [](int64_t r) { return uint32_t(r); }, 4);
    }
    HRESULT STDMETHODCALLTYPE SetFrequency(uint32_t v) override { return Set(0x08, {Traits::kCFrequency, 4, v}); }
    HRESULT STDMETHODCALLTYPE GetGain(double* v) override
    {
        // Signed hundredths: -1250 in the cache is returned as -12.5.
        return Get(v, Traits::kBGain, [](int64_t r) { return r / 100.0; }, 4, true);
    }
    HRESULT STDMETHODCALLTYPE SetGain(double v) override
    {
        if (std::isnan(v))
            return E_INVALIDARG;
        // The uint32_t cast keeps a negative gain to its 32 bits; a signed value would also be
        // refused as a narrowing conversion inside the braces.
        return Set(0x10, {Traits::kCGain, 4, uint32_t(VeltrixAudioUtil::ConvertToTyvGain(v))});
    }
    HRESULT STDMETHODCALLTYPE GetQFactor(double* v) override
    {
        // Unsigned hundredths in 2 bytes: 141 reads as 1.41, and 655.35 is the largest value this
        // can return.
        return Get(v, Traits::kBQ, [](int64_t r) { return r / 100.0; }, 2);
    }
    HRESULT STDMETHODCALLTYPE SetQFactor(double v) override
    {
        int64_t raw;
        if (!VeltrixAudioUtil::ToHundredths(v, 2, false, raw))
            return E_INVALIDARG;
        return Set(0x20, {Traits::kCQ, 2, uint64_t(raw)});
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        // Mask 0x02 selects the band index field, so only this band is reset. The equaliser's own
        // Reset uses mask 0x01 and the whole-equaliser byte in the same message type.
        return SendVariant<Traits, typename Traits::Reset>(mLink, {{Traits::kResetBand, 1, mIndex & 0xFF}},
                                                           uint8_t(0x02));
    }
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioEqualizerBandCallback* cb) override
    {
        return mCore.mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioEqualizerBandCallback* cb) override
    {
        return mCore.mSubscribers.RemoveCallback(cb);
    }

    void HandleProperties(const void* atom)
    {
        // Offset, width and event code for each field that raises an event. The supported shapes
        // and ranges are not listed, so a change in them updates what the getters return without a
        // notification from this table.
        static const Watch watch[] = {
            {Traits::kBEnabled, 1, VynFourCC("enbC")}, {Traits::kBShape, 1, VynFourCC("shpC")},
            {Traits::kBRange, 1, VynFourCC("fqrC")},   {Traits::kBFrequency, 4, VynFourCC("frqC")},
            {Traits::kBGain, 4, VynFourCC("ganC")},    {Traits::kBQ, 2, VynFourCC("qftC")}};
        mCore.Apply(atom, 1, watch);
    }
    bool IsValid() const { return mCore.Valid() == 1; }

private:
    template <class T, class Convert>
    HRESULT Get(T* out, uint16_t offset, Convert convert, uint8_t width = 1, bool isSigned = false)
    {
        // The one null check for all getters built on this helper. The lambda turns the raw
        // integer into the client's type, and the defaults suit the one-byte fields.
        if (!out)
            return E_POINTER;
        *out = convert(mCore.Read(offset, width, isSigned));
        return S_OK;
    }
    HRESULT GetFlags(uint32_t* out, uint16_t offset, uint32_t mask)
    {
        return Get(out, offset, [mask](int64_t r) { return uint32_t(r) & mask; });
    }
    HRESULT Set(uint8_t bit, WireValue v)
    {
        // The index travels with each change, as nothing else in the message says which band is
        // meant; the mask marks just the one field.
        return SendVariant<Traits, typename Traits::BandChange>(mLink, {{Traits::kCIndex, 1, mIndex & 0xFF}, v}, bit);
    }

    const Link mLink;
    IUnknown* const mParent;
    // Comes from a single byte of the band message, so masking it with 0xFF when sending loses
    // nothing.
    const uint32_t mIndex;
    mutable Core<IVynSwitcherVeltrixAudioEqualizerBandCallback, Traits::BandState::kFixedSize> mCore;
};

// Owns its bands through plain pointers. They are added in HandleBandProperties and removed only
// by the destructor, so a pointer from the map stays good for the equaliser's life.
template <class Traits> class Equaliser final : public IVynSwitcherVeltrixAudioEqualizer {
public:
    using BandT = Band<Traits>;

    Equaliser(const Link& link, IUnknown* parent, bool& failed) : mLink(link), mParent(parent)
    {
        failed = !(parent && (link.root || link.source) && mCore.Init());
    }
    ~Equaliser() override
    {
        // Bands do not delete themselves when released, because their Release goes to the parent;
        // this loop is what frees them.
        for (auto& kv : mBands)
            delete kv.second;
        mBands.clear();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        return vyn_audio::AnswerSelf(static_cast<IVynSwitcherVeltrixAudioEqualizer*>(this), iid,
                                     IID_IVynSwitcherVeltrixAudioEqualizer, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return mParent->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mParent->Release(); }

    HRESULT STDMETHODCALLTYPE GetEnabled(bool* v) override
    {
        if (!v)
            return E_POINTER;
        *v = mCore.Read(Traits::kEnabled, 1, false) != 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetEnabled(bool v) override
    {
        return SendVariant<Traits, typename Traits::Change>(mLink, {{Traits::kSetEnabled, 1, v ? 1u : 0u}},
                                                            Traits::kEnabledBit);
    }
    // Signed hundredths, as for a band: 350 is returned as 3.5.
    HRESULT STDMETHODCALLTYPE GetGain(double* v) override
    {
        if (!v)
            return E_POINTER;
        *v = mCore.Read(Traits::kGain, 4, true) / 100.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetGain(double v) override
    {
        if (std::isnan(v))
            return E_INVALIDARG;
        return SendVariant<Traits, typename Traits::Change>(
            mLink, {{Traits::kSetGain, 4, uint32_t(VeltrixAudioUtil::ConvertToTyvGain(v))}}, Traits::kGainBit);
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        // Only asks the mixer to reset; cached values of the equaliser and its bands stay as they
        // are until new properties messages arrive.
        return SendVariant<Traits, typename Traits::Reset>(mLink, {{Traits::kResetAll, 1, 1}}, uint8_t(0x01));
    }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        // This is the only iterator offered; for another IID the output is cleared so that the
        // caller is not left with a stale pointer.
        if (!VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioEqualizerBandIterator)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // Held so that a band message arriving on another thread cannot insert into the map while
        // it is being copied.
        Lock lock(mCore.Mutex());
        // The iterator works from this copy, so a band created later appears only in a new
        // iterator.
        auto snapshot = vyn_iterators::SnapshotOfMap(
            mBands, [](BandT* b) { return static_cast<IUnknown*>(static_cast<IVynSwitcherVeltrixAudioEqualizerBand*>(b)); });
        return vyn_iterators::MakeIterator<IVynSwitcherVeltrixAudioEqualizerBandIterator,
                                           IVynSwitcherVeltrixAudioEqualizerBand>(
            IID_IVynSwitcherVeltrixAudioEqualizerBandIterator, std::move(snapshot), nullptr,
            reinterpret_cast<IVynSwitcherVeltrixAudioEqualizerBandIterator**>(out));
    }
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioEqualizerCallback* cb) override
    {
        return mCore.mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioEqualizerCallback* cb) override
    {
        return mCore.mSubscribers.RemoveCallback(cb);
    }

    void HandleProperties(const void* atom)
    {
        // The band count is not watched: a new count raises no event but does change what IsValid
        // expects.
        static const Watch watch[] = {{Traits::kEnabled, 1, VynFourCC("enbC")}, {Traits::kGain, 4, VynFourCC("ganC")}};
        mCore.Apply(atom, 1, watch);
    }
    void HandleBandProperties(const void* atom)
    {
        // One byte, so an equaliser can tell apart at most 256 bands.
        const uint32_t index = static_cast<const uint8_t*>(atom)[Traits::kBIndex];
        BandT* band = nullptr;
        {
            // Covers only the lookup and the insertion, so that two messages for a new index
            // cannot create it twice. It is released before the band handles the message, and so
            // is not held while that band's subscribers are called.
            Lock lock(mCore.Mutex());
            auto it = mBands.find(index);
            if (it != mBands.end()) {
                band = it->second;
            } else {
                // Master-out bands exist only as the initial state reports them.
                if (!Traits::kSource && mLink.root->IsInitialStateComplete())
                    return;
                // If this fails the message is dropped and the map stays unchanged, so a later
                // message for the same index can try again, on the master only until the initial
                // state is complete.
                band = Create<BandT>(mLink, static_cast<IUnknown*>(this), index);
                if (!band)
                    return;
                mBands[index] = band;
            }
        }
        // A new band takes this same message, so its cache is filled by the message that created
        // it. The pointer is still good without the lock because bands go only with the equaliser.
        band->HandleProperties(atom);
    }
    bool IsValid()
    {
        // Comes first because the expected band count is read from the cached message and means
        // nothing until one has arrived.
        if (mCore.Valid() != 1)
            return false;
        Lock lock(mCore.Mutex());
        // The number must match exactly: with a reported count of 6, five bands mean that some are
        // still to come, and seven are refused as well.
        if (mBands.size() != size_t(mCore.mCache[Traits::kBandCount]))
            return false;
        for (auto& kv : mBands)
            if (!kv.second->IsValid())
                return false;
        return true;
    }
    size_t BandCountForTesting()
    {
        Lock lock(mCore.Mutex());
        return mBands.size();
    }

private:
    const Link mLink;
    IUnknown* const mParent;
    Core<IVynSwitcherVeltrixAudioEqualizerCallback, Traits::State::kFixedSize> mCore;
    // The map keeps the bands in index order, whatever order their messages arrive in.
    std::map<uint32_t, BandT*> mBands; // owned
};

} // namespace vyn_veltrix

using CVynSwitcherVeltrixAudioMasterOutEqualiser = vyn_veltrix::Equaliser<vyn_veltrix::MasterEqualiserTraits>;
using CVynSwitcherVeltrixAudioMasterOutEqualiserBand = vyn_veltrix::Band<vyn_veltrix::MasterEqualiserTraits>;
using CVynSwitcherVeltrixAudioSourceEqualiser = vyn_veltrix::Equaliser<vyn_veltrix::SourceEqualiserTraits>;
using CVynSwitcherVeltrixAudioSourceEqualiserBand = vyn_veltrix::Band<vyn_veltrix::SourceEqualiserTraits>;
