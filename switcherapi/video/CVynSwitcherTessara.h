// The Tessara compositor: its art key settings ("SSrc"/"CSSc"), its boxes ("SSBP"/"CSBP") and, on
// models that have one, its border ("SSBd"/"CSBd"). The compositor is a face of its input with a
// reference count of its own; boxes forward AddRef/Release to it and answer QueryInterface
// themselves; the border forwards all three to it.
#pragma once

#include "CVynSwitcherInput.h"
#include "VynFeature.h"
#include "VynSwitcherAPI.h"
#include "VynVideoObject.h"

#include <memory>
#include <vector>

class CVynSwitcherInputTessara;

// A box is never freed through its own Release. The compositor holds it in a unique_ptr in mBoxes,
// so a reference taken on a box keeps the whole compositor alive, and every box goes away together
// with it.
class CVynSwitcherTessaraBox final : public IVynSwitcherTessaraBox {
public:
    CVynSwitcherTessaraBox(CVynSwitcherInputTessara* compositor, std::shared_ptr<VynVideoRoot> root,
                           uint8_t compositorIndex, uint8_t boxIndex);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetEnabled(bool* enabled) override;
    HRESULT STDMETHODCALLTYPE SetEnabled(bool enabled) override;
    HRESULT STDMETHODCALLTYPE GetInputSource(int64_t* input) override;
    HRESULT STDMETHODCALLTYPE SetInputSource(int64_t input) override;
    HRESULT STDMETHODCALLTYPE GetPositionX(double* x) override;
    HRESULT STDMETHODCALLTYPE SetPositionX(double x) override;
    HRESULT STDMETHODCALLTYPE GetPositionY(double* y) override;
    HRESULT STDMETHODCALLTYPE SetPositionY(double y) override;
    HRESULT STDMETHODCALLTYPE GetSize(double* size) override;
    HRESULT STDMETHODCALLTYPE SetSize(double size) override;
    HRESULT STDMETHODCALLTYPE GetCropped(bool* cropped) override;
    HRESULT STDMETHODCALLTYPE SetCropped(bool cropped) override;
    HRESULT STDMETHODCALLTYPE GetCropTop(double* top) override;
    HRESULT STDMETHODCALLTYPE SetCropTop(double top) override;
    HRESULT STDMETHODCALLTYPE GetCropBottom(double* bottom) override;
    HRESULT STDMETHODCALLTYPE SetCropBottom(double bottom) override;
    HRESULT STDMETHODCALLTYPE GetCropLeft(double* left) override;
    HRESULT STDMETHODCALLTYPE SetCropLeft(double left) override;
    HRESULT STDMETHODCALLTYPE GetCropRight(double* right) override;
    HRESULT STDMETHODCALLTYPE SetCropRight(double right) override;
    HRESULT STDMETHODCALLTYPE ResetCrop() override;
    HRESULT STDMETHODCALLTYPE GetInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTessaraBoxCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTessaraBoxCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    // True once a box state has been received into the cache. Before that the getters have no
    // reported state to answer from.
    bool IsValid() { return mCache.Received(); }
    void HandleAtomTessaraBoxParameters(const void* atom);

private:
    using Change = TyvAtomChangeTessaraBoxParameters;
    // One "CSBP" for this box with the given change mask; fill sets the changed fields.
    template <class Fill> HRESULT SendChange(uint16_t mask, Fill fill);
    // V is taken from the setter's parameter type alone. NoDeduce keeps the value out of
    // deduction, so an int expression passed along with a uint16_t setter converts instead of
    // making the two types clash.
    template <class V> HRESULT SendField(uint16_t mask, void (Change::*set)(V), vyn_video::NoDeduce<V> value);
    // The limit is passed in as a Coord member function, so position, size and crop can share one
    // send path although each has its own range. The setter takes int16_t, so a clamped value must
    // still fit -32768 to 32767 once it has been scaled.
    HRESULT SendGeometry(uint16_t mask, void (Change::*set)(int16_t), double value,
                         double (Coord::*clamp)(double) const, double scale);
    using State = TyvAtomTessaraBoxParameters;
    // The state fields read here are signed, which lets positions left of or below the centre come
    // back as negative doubles.
    HRESULT GetScaled(int16_t (State::*get)() const, double scale, double* out);

    // Plain back pointer, not a counted one. The compositor owns this object, so holding a
    // reference here would form a cycle and neither would ever be freed. It stays valid because
    // the box cannot outlive its owner.
    CVynSwitcherInputTessara* const mCompositor;
    std::shared_ptr<VynVideoRoot> mVideoRoot;
    // Both indexes are fixed at construction. A box is told apart from its siblings by this pair,
    // so an object cannot be reused for another box or compositor.
    const uint8_t mCompositorIndex;
    const uint8_t mBoxIndex;
    // Subscriptions are kept per box. A client that wants news of several boxes has to add its
    // callback to each of them, and the compositor's own list is separate again.
    CallbackList<IVynSwitcherTessaraBoxCallback> mSubscribers;
    vyn_video::StateCache<32> mCache;
};

// Owned by the compositor through a unique_ptr that stays null on models with no border, so code
// that reaches for the border has to allow for its absence.
class CVynSwitcherTessaraBorder final : public IVynSwitcherTessaraBorder {
public:
    CVynSwitcherTessaraBorder(CVynSwitcherInputTessara* compositor, std::shared_ptr<VynVideoRoot> root,
                              uint8_t compositorIndex);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetBorderEnabled(bool* enabled) override;
    HRESULT STDMETHODCALLTYPE SetBorderEnabled(bool enabled) override;
    HRESULT STDMETHODCALLTYPE GetBorderBevel(uint32_t* bevel) override;
    HRESULT STDMETHODCALLTYPE SetBorderBevel(uint32_t bevel) override;
    HRESULT STDMETHODCALLTYPE GetBorderWidthOut(double* width) override;
    HRESULT STDMETHODCALLTYPE SetBorderWidthOut(double width) override;
    HRESULT STDMETHODCALLTYPE GetBorderWidthIn(double* width) override;
    HRESULT STDMETHODCALLTYPE SetBorderWidthIn(double width) override;
    HRESULT STDMETHODCALLTYPE GetBorderSoftnessOut(double* softness) override;
    HRESULT STDMETHODCALLTYPE SetBorderSoftnessOut(double softness) override;
    HRESULT STDMETHODCALLTYPE GetBorderSoftnessIn(double* softness) override;
    HRESULT STDMETHODCALLTYPE SetBorderSoftnessIn(double softness) override;
    HRESULT STDMETHODCALLTYPE GetBorderBevelSoftness(double* softness) override;
    HRESULT STDMETHODCALLTYPE SetBorderBevelSoftness(double softness) override;
    HRESULT STDMETHODCALLTYPE GetBorderBevelPosition(double* position) override;
    HRESULT STDMETHODCALLTYPE SetBorderBevelPosition(double position) override;
    HRESULT STDMETHODCALLTYPE GetBorderHue(double* degrees) override;
    HRESULT STDMETHODCALLTYPE SetBorderHue(double degrees) override;
    HRESULT STDMETHODCALLTYPE GetBorderSaturation(double* saturation) override;
    HRESULT STDMETHODCALLTYPE SetBorderSaturation(double saturation) override;
    HRESULT STDMETHODCALLTYPE GetBorderLuma(double* luma) override;
    HRESULT STDMETHODCALLTYPE SetBorderLuma(double luma) override;
    HRESULT STDMETHODCALLTYPE GetBorderLightSourceDirection(double* degrees) override;
    HRESULT STDMETHODCALLTYPE SetBorderLightSourceDirection(double degrees) override;
    HRESULT STDMETHODCALLTYPE GetBorderLightSourceAltitude(double* altitude) override;
    HRESULT STDMETHODCALLTYPE SetBorderLightSourceAltitude(double altitude) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTessaraBorderCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTessaraBorderCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    // Tracks the border's own state message. The box and compositor caches are separate, so one of
    // them being filled says nothing about this one.
    bool IsValid() { return mCache.Received(); }
    void HandleAtomTessaraBorderParameters(const void* atom);

private:
    using Change = TyvAtomChangeTessaraBorderParameters;
    // One "CSBd" for this compositor's border with the given change mask and one field set.
    template <class V> HRESULT SendChange(uint16_t mask, void (Change::*set)(V), vyn_video::NoDeduce<V> value);
    // Scale and maximum come from the caller because the border's fields differ in range. V lets
    // setters of different integer widths share the path, and max has to be chosen so that the
    // scaled result fits V.
    template <class V>
    HRESULT SendClamped(uint16_t mask, void (Change::*set)(V), double value, double scale, double max);
    // Angles have a sender of their own and travel in an unsigned 16-bit field, so a negative
    // number of degrees cannot be stored as it stands.
    HRESULT SendAngle(uint16_t mask, void (Change::*set)(uint16_t), double degrees);
    using State = TyvAtomTessaraBorderParameters;
    // There are two getters because a pointer to member must match its return type exactly: a
    // uint8_t accessor cannot be passed where a uint16_t one is expected. A state field that
    // changes width has to move to the other helper.
    HRESULT Get8(uint8_t (State::*get)() const, double scale, double* out);
    HRESULT Get16(uint16_t (State::*get)() const, double scale, double* out);

    CVynSwitcherInputTessara* const mCompositor;
    std::shared_ptr<VynVideoRoot> mVideoRoot;
    const uint8_t mCompositorIndex;
    CallbackList<IVynSwitcherTessaraBorderCallback> mSubscribers;
    vyn_video::StateCache<32> mCache;
};

// Owns the border and all boxes and is the object whose reference count they share. It is also a
// VynFeature, so validity and incoming messages reach it through the overrides below.
class CVynSwitcherInputTessara final : public CVynInputPart<IVynSwitcherInputTessara> {
public:
    // args.index is the compositor index, args.boxes and args.border come from "_SSC".
    CVynSwitcherInputTessara(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args);
    ~CVynSwitcherInputTessara() override;

    HRESULT STDMETHODCALLTYPE GetInputCut(int64_t* input) override;
    HRESULT STDMETHODCALLTYPE SetInputCut(int64_t input) override;
    HRESULT STDMETHODCALLTYPE GetInputFill(int64_t* input) override;
    HRESULT STDMETHODCALLTYPE SetInputFill(int64_t input) override;
    HRESULT STDMETHODCALLTYPE GetCutInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE GetFillInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE GetArtOption(uint32_t* option) override;
    HRESULT STDMETHODCALLTYPE SetArtOption(uint32_t option) override;
    HRESULT STDMETHODCALLTYPE GetPreMultiplied(bool* preMultiplied) override;
    HRESULT STDMETHODCALLTYPE SetPreMultiplied(bool preMultiplied) override;
    HRESULT STDMETHODCALLTYPE GetClip(double* clip) override;
    HRESULT STDMETHODCALLTYPE SetClip(double clip) override;
    HRESULT STDMETHODCALLTYPE GetGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetInverse(bool* inverse) override;
    HRESULT STDMETHODCALLTYPE SetInverse(bool inverse) override;
    HRESULT STDMETHODCALLTYPE SupportsBorder(bool* supported) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherInputTessaraCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherInputTessaraCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) override;

    // VynFeature
    bool IsValid() override;
    // The atom arrives untyped, so code is what tells which message layout the pointer refers to.
    // It has to be examined before any field is read.
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    // Returns a borrowed pointer, null when there is no border. No reference is added, so a caller
    // that hands it to a client must add one itself.
    CVynSwitcherTessaraBorder* GetBorder() const { return mBorder.get(); }
    // Earlier interface versions, served by embedded adapters.
    IVynSwitcherInputTessara_v7_5_2* Get_v7_5_2() { return &mCompat.v7_5_2; }
    // The adapter lives inside this object, so the pointer is valid only as long as the compositor
    // is. No reference is taken here.
    IVynSwitcherInputTessara_v4_1_3* Get_v4_1_3() { return &mCompat.v4_1_3; }
    IUnknown* FindAdapter(REFIID iid) { return mCompat.Find(iid); }
    size_t GetBoxCount() const { return mBoxes.size(); }
    // An index past the end gives null instead of reading outside the vector. With four boxes, 0
    // to 3 return a box and 4 returns null. The pointer is borrowed and not counted.
    CVynSwitcherTessaraBox* GetBox(size_t index) const { return index < mBoxes.size() ? mBoxes[index].get() : nullptr; }

private:
    using Change = TyvAtomChangeTessaraParameters;
    using State = TyvAtomTessaraParameters;
    // One "CSSc" for this compositor with the given change mask and one field set.
    template <class V> HRESULT SendChange(uint8_t mask, void (Change::*set)(V), vyn_video::NoDeduce<V> value);
    // Inputs are 64-bit ids at the interface but 16-bit in the message. An id above 65535 does not
    // survive the narrowing, for example 65537 would become 1.
    HRESULT SendInput(uint8_t mask, void (Change::*set)(uint16_t), int64_t input);

    CallbackList<IVynSwitcherInputTessaraCallback> mSubscribers;
    vyn_video::StateCache<24> mCache;
    // Members are destroyed in reverse order: the adapters first, then the boxes, then the border,
    // and the cache and subscriber list last. Boxes and border can therefore still count on those
    // two while they are being torn down.
    std::unique_ptr<CVynSwitcherTessaraBorder> mBorder;
    std::vector<std::unique_ptr<CVynSwitcherTessaraBox>> mBoxes;
    // Declared last, so every other member is already constructed when the adapters receive this.
    // The constructor body has not run by then, so the adapters should do no more than keep the
    // pointer at that moment.
    VynTessaraAdapters mCompat{this};
};
