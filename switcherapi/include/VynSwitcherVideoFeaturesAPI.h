// Public interfaces of the keyers, downstream keys, display clock, multiviews and the Tessara
// compositor. Included by VynSwitcherAPI.h after the video objects; include that header, not this.
// The order of the operations is part of the binary interface: never reorder or insert.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

class IVynSwitcherKeyFlyKeyFrameParameters;
class IVynSwitcherTessaraBox;

VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherKeyCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherKeyLumaParametersCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherKeyChromaParametersCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherKeyAdvancedChromaParametersCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherKeyPatternParametersCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherKeyDVEParametersCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherDownstreamKeyCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherDisplayClockCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherInputTessaraCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherTessaraBoxCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherTessaraBorderCallback)

// Fly-key notifications: Notify(event code, key frame the event is about or 0).
class IVynSwitcherKeyFlyParametersCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t keyFrame) = 0;

protected:
    virtual ~IVynSwitcherKeyFlyParametersCallback() {}
};

// Multiview notifications: Notify(event code, window the event is about).
class IVynSwitcherMultiViewCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int32_t window) = 0;

protected:
    virtual ~IVynSwitcherMultiViewCallback() {}
};

VYN_DECLARE_ITERATOR(IVynSwitcherTessaraBoxIterator, IVynSwitcherTessaraBox)

class IVynSwitcherKey : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE DoesSupportAdvancedChroma(bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetType(uint32_t* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetType(uint32_t type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputCut(int64_t* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputCut(int64_t input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputFill(int64_t* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputFill(int64_t input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCutInputAvailabilityMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFillInputAvailabilityMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOnAir(bool* onAir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOnAir(bool onAir) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanBeDVEKey(bool* canBeDVE) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMasked(bool* masked) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMasked(bool masked) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskTop(double* top) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskTop(double top) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskBottom(double* bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskBottom(double bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskLeft(double* left) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskLeft(double left) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskRight(double* right) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskRight(double right) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetMask() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTransitionSelectionMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherKey() {}
};

class IVynSwitcherKeyLumaParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetPreMultiplied(bool* preMultiplied) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreMultiplied(bool preMultiplied) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClip(double* clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClip(double clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInverse(bool* inverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInverse(bool inverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyLumaParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyLumaParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherKeyLumaParameters() {}
};

class IVynSwitcherKeyChromaParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetHue(double* hue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHue(double hue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetYSuppress(double* ySuppress) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetYSuppress(double ySuppress) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLift(double* lift) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLift(double lift) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNarrow(bool* narrow) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNarrow(bool narrow) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyChromaParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyChromaParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherKeyChromaParameters() {}
};

class IVynSwitcherKeyAdvancedChromaParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetForegroundLevel(double* level) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetForegroundLevel(double level) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBackgroundLevel(double* level) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBackgroundLevel(double level) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetKeyEdge(double* edge) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetKeyEdge(double edge) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSpillSuppress(double* suppress) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSpillSuppress(double suppress) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFlareSuppress(double* suppress) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFlareSuppress(double suppress) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBrightness(double* brightness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBrightness(double brightness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContrast(double* contrast) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetContrast(double contrast) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSaturation(double* saturation) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSaturation(double saturation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRed(double* red) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRed(double red) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGreen(double* green) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGreen(double green) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBlue(double* blue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBlue(double blue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSamplingModeEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSamplingModeEnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreviewEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreviewEnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCursorXPosition(double* x) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCursorXPosition(double x) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCursorYPosition(double* y) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCursorYPosition(double y) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCursorSize(double* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCursorSize(double size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSampledColor(double* y, double* cb, double* cr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSampledColor(double y, double cb, double cr) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetKeyAdjustments() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetChromaCorrection() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetColorAdjustments() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyAdvancedChromaParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyAdvancedChromaParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherKeyAdvancedChromaParameters() {}
};

class IVynSwitcherKeyPatternParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetPattern(uint32_t* pattern) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPattern(uint32_t pattern) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSize(double* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(double size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSymmetry(double* symmetry) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSymmetry(double symmetry) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSoftness(double* softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSoftness(double softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHorizontalOffset(double* offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHorizontalOffset(double offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVerticalOffset(double* offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVerticalOffset(double offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInverse(bool* inverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInverse(bool inverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyPatternParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyPatternParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherKeyPatternParameters() {}
};

class IVynSwitcherKeyDVEParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetShadow(bool* shadow) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShadow(bool shadow) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLightSourceDirection(double* degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLightSourceDirection(double degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLightSourceAltitude(double* altitude) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLightSourceAltitude(double altitude) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderEnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderBevel(uint32_t* bevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderBevel(uint32_t bevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderWidthIn(double* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderWidthIn(double width) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderWidthOut(double* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderWidthOut(double width) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderSoftnessIn(double* softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSoftnessIn(double softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderSoftnessOut(double* softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSoftnessOut(double softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderBevelSoftness(double* softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderBevelSoftness(double softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderBevelPosition(double* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderBevelPosition(double position) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderOpacity(double* opacity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderOpacity(double opacity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderHue(double* degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderHue(double degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderSaturation(double* saturation) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSaturation(double saturation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderLuma(double* luma) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderLuma(double luma) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMasked(bool* masked) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMasked(bool masked) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskTop(double* top) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskTop(double top) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskBottom(double* bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskBottom(double bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskLeft(double* left) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskLeft(double left) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskRight(double* right) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskRight(double right) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetMask() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyDVEParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyDVEParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherKeyDVEParameters() {}
};

class IVynSwitcherKeyFlyParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetFly(bool* fly) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFly(bool fly) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCanFly(bool* canFly) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRate(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRate(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSizeX(double* multiplier) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSizeX(double multiplier) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSizeY(double* multiplier) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSizeY(double multiplier) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCanScaleUp(bool* canScaleUp) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositionX(double* offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPositionX(double offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositionY(double* offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPositionY(double offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRotation(double* degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRotation(double degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCanRotate(bool* canRotate) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetRotation() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetDVE() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetDVEFull() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsKeyFrameStored(uint32_t keyFrame, bool* stored) = 0;
    virtual HRESULT STDMETHODCALLTYPE StoreAsKeyFrame(uint32_t keyFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearKeyFrame(uint32_t keyFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE RunToKeyFrame(uint32_t keyFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsAtKeyFrames(uint32_t* keyFrames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetKeyFrameParameters(uint32_t keyFrame,
                                                            IVynSwitcherKeyFlyKeyFrameParameters** parameters) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsRunning(bool* running, uint32_t* keyFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyFlyParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyFlyParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherKeyFlyParameters() {}
};

class IVynSwitcherDownstreamKey : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetInputCut(int64_t* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputCut(int64_t input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputFill(int64_t* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputFill(int64_t input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCutInputAvailabilityMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFillInputAvailabilityMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTie(bool* tie) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTie(bool tie) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRate(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRate(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOnAir(bool* onAir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOnAir(bool onAir) = 0;
    virtual HRESULT STDMETHODCALLTYPE PerformAutoTransition() = 0;
    virtual HRESULT STDMETHODCALLTYPE PerformAutoTransitionInDirection(bool towardsOnAir) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsTransitioning(bool* transitioning) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsAutoTransitioning(bool* autoTransitioning) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsTransitionTowardsOnAir(bool* towardsOnAir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFramesRemaining(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreMultiplied(bool* preMultiplied) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreMultiplied(bool preMultiplied) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClip(double* clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClip(double clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInverse(bool* inverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInverse(bool inverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMasked(bool* masked) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMasked(bool masked) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskTop(double* top) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskTop(double top) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskBottom(double* bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskBottom(double bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskLeft(double* left) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskLeft(double left) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskRight(double* right) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskRight(double right) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetMask() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherDownstreamKeyCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherDownstreamKeyCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherDownstreamKey() {}
};

// Each setter comes before its getter in this interface.
class IVynSwitcherDisplayClock : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE SetEnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOpacity(uint16_t opacity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOpacity(uint16_t* opacity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(uint16_t size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSize(uint16_t* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPositionX(double x) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositionX(double* x) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPositionY(double y) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositionY(double* y) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAutoHide(bool autoHide) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoHide(bool* autoHide) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStartFrom(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStartFromFrames(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStartFrom(uint8_t* hours, uint8_t* minutes, uint8_t* seconds,
                                                   uint8_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClockMode(uint32_t mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClockMode(uint32_t* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClockState(uint32_t* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClockTime(uint8_t* hours, uint8_t* minutes, uint8_t* seconds,
                                                   uint8_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestTime() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherDisplayClockCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherDisplayClockCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherDisplayClock() {}
};

class IVynSwitcherMultiView : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE CanChangeLayout(bool* canChange) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLayout(uint32_t* layout) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLayout(uint32_t layout) = 0;
    virtual HRESULT STDMETHODCALLTYPE SupportsQuadrantLayout(bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindowInput(uint32_t window, int64_t* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWindowInput(uint32_t window, int64_t input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindowCount(uint32_t* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputAvailabilityMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanRouteInputs(bool* canRoute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SupportsVuMeters(bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE CurrentInputSupportsVuMeter(uint32_t window, bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVuMeterEnabled(uint32_t window, bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVuMeterEnabled(uint32_t window, bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanAdjustVuMeterOpacity(bool* canAdjust) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVuMeterOpacity(double* opacity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVuMeterOpacity(double opacity) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanToggleSafeAreaEnabled(bool* canToggle) = 0;
    virtual HRESULT STDMETHODCALLTYPE CurrentInputSupportsSafeArea(uint32_t window, bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSafeAreaEnabled(uint32_t window, bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSafeAreaEnabled(uint32_t window, bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SupportsProgramPreviewSwap(bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgramPreviewSwapped(bool* swapped) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramPreviewSwapped(bool swapped) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMultiViewCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMultiViewCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherMultiView() {}
};

// The Tessara compositor's art input (a face of its input object).
class IVynSwitcherInputTessara : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetInputCut(int64_t* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputCut(int64_t input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputFill(int64_t* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputFill(int64_t input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCutInputAvailabilityMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFillInputAvailabilityMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetArtOption(uint32_t* option) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetArtOption(uint32_t option) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreMultiplied(bool* preMultiplied) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreMultiplied(bool preMultiplied) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClip(double* clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClip(double clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInverse(bool* inverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInverse(bool inverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE SupportsBorder(bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherInputTessaraCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherInputTessaraCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;

protected:
    virtual ~IVynSwitcherInputTessara() {}
};

class IVynSwitcherTessaraBox : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputSource(int64_t* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputSource(int64_t input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositionX(double* x) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPositionX(double x) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositionY(double* y) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPositionY(double y) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSize(double* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(double size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCropped(bool* cropped) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCropped(bool cropped) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCropTop(double* top) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCropTop(double top) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCropBottom(double* bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCropBottom(double bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCropLeft(double* left) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCropLeft(double left) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCropRight(double* right) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCropRight(double right) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetCrop() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputAvailabilityMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTessaraBoxCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTessaraBoxCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTessaraBox() {}
};

class IVynSwitcherTessaraBorder : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetBorderEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderEnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderBevel(uint32_t* bevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderBevel(uint32_t bevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderWidthOut(double* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderWidthOut(double width) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderWidthIn(double* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderWidthIn(double width) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderSoftnessOut(double* softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSoftnessOut(double softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderSoftnessIn(double* softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSoftnessIn(double softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderBevelSoftness(double* softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderBevelSoftness(double softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderBevelPosition(double* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderBevelPosition(double position) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderHue(double* degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderHue(double degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderSaturation(double* saturation) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSaturation(double saturation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderLuma(double* luma) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderLuma(double luma) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderLightSourceDirection(double* degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderLightSourceDirection(double degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderLightSourceAltitude(double* altitude) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderLightSourceAltitude(double altitude) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTessaraBorderCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTessaraBorderCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTessaraBorder() {}
};
