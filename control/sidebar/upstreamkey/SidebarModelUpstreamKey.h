// The model behind an upstream key palette: one upstream keyer of one mix-effect block, with a
// sub-model per key-type parameter set the keyer offers. It relays the switcher's reports as
// signals and turns the palette's requests into interface calls; it keeps no copy of any value.
#pragma once

#include "APIKey.h"
#include "COMPtr.h"
#include "VynSwitcherAPI.h"

#include <QObject>
#include <QStringList>

#include <cstdint>

// Forward declarations are enough because this header uses these classes only through pointers;
// code that calls their members has to include their own headers.
class APISwitcherCallback;
class APITransitionCallback;
class InputSourceModel;

// The change signals come from the callback base, and this class adds only the request slots and
// the interface pointer. A palette page therefore connects reports through the base's signals and
// requests through this class's slots. The other parameter models below are built on the same
// split, some with extra signals of their own.
class SidebarModelUpstreamLumaKey : public APIKeyLumaParametersCallback {
    Q_OBJECT
public:
    SidebarModelUpstreamLumaKey(IVynSwitcherKeyLumaParameters* parameters, QObject* parent);

public slots:
    void userChangedPremultiplied(bool on);
    void userChangedClip(double clip);
    void userChangedGain(double gain);
    void userChangedInverse(bool inverse);

private:
    COMPtr<IVynSwitcherKeyLumaParameters> m_parameters;
};

// The chroma page binds this model only when advancedChroma() returns null, so a keyer that has
// both sets is shown with the advanced controls.
class SidebarModelUpstreamChromaKey : public APIKeyChromaParametersCallback {
    Q_OBJECT
public:
    SidebarModelUpstreamChromaKey(IVynSwitcherKeyChromaParameters* parameters, QObject* parent);

public slots:
    void userChangedHue(double hue);
    // Gain, Y suppress and lift arrive exactly as the page's sliders report them, in the range 0
    // to 1 that the page sets, with no conversion in between.
    void userChangedGain(double gain);
    void userChangedYSuppress(double ySuppress);
    void userChangedLift(double lift);
    void userChangedNarrow(bool narrow);

private:
    COMPtr<IVynSwitcherKeyChromaParameters> m_parameters;
};

class SidebarModelUpstreamAdvancedChromaKey : public APIKeyAdvancedChromaParametersCallback {
    Q_OBJECT
public:
    SidebarModelUpstreamAdvancedChromaKey(IVynSwitcherKeyAdvancedChromaParameters* parameters, QObject* parent);

    // False when the switcher cannot be asked.
    bool getPreviewEnabled() const;

signals:
    // The chroma page feeds the argument straight into setEnabled of its sampling check box,
    // swatch and preview button.
    void samplingAvailableChanged(bool available);

public slots:
    // The eleven slots from here to userChangedBlue share the signature void(double), and the
    // chroma page keeps their addresses in one array. Changing the parameter type of just one of
    // them stops that array from compiling.
    void userChangedForegroundLevel(double level);
    void userChangedBackgroundLevel(double level);
    void userChangedKeyEdge(double edge);
    void userChangedSpillSuppress(double suppress);
    void userChangedFlareSuppress(double suppress);
    // The page's sliders run from -1 to 1 for brightness, contrast, red, green and blue, from 0 to
    // 2 for saturation, and from 0 to 1 for the five slots above.
    void userChangedBrightness(double brightness);
    void userChangedContrast(double contrast);
    void userChangedSaturation(double saturation);
    void userChangedRed(double red);
    void userChangedGreen(double green);
    void userChangedBlue(double blue);
    void userChangedSamplingModeEnabled(bool enabled);
    // Takes the wanted state and is not a toggle; the chroma page gets that state by negating
    // getPreviewEnabled().
    void userChangedPreviewEnabled(bool enabled);
    void userChangedCursorPosition(double x, double y);
    void userChangedCursorSize(double size);
    void userResetKeyAdjustments();
    void userResetChromaCorrection();
    void userResetColourAdjustments();

private:
    // Lets the keyer's model reach m_parameters directly. The luma, chroma and pattern models
    // grant no such access.
    friend class SidebarModelUpstreamKey;
    COMPtr<IVynSwitcherKeyAdvancedChromaParameters> m_parameters;
};

class SidebarModelUpstreamPatternKey : public APIKeyPatternParametersCallback {
    Q_OBJECT
public:
    SidebarModelUpstreamPatternKey(IVynSwitcherKeyPatternParameters* parameters, QObject* parent);

public slots:
    void userChangedPattern(VynSwitcherPatternStyle pattern);
    void userChangedSize(double size);
    void userChangedSymmetry(double symmetry);
    void userChangedSoftness(double softness);
    // Both offsets travel in one call, so the slot gets a matching pair and never has to combine a
    // new value with an old one.
    void userChangedOffset(double hOffset, double vOffset);
    void userChangedInverse(bool inverse);

private:
    COMPtr<IVynSwitcherKeyPatternParameters> m_parameters;
};

// Ties a switcher bevel code to its display name. Codes and row numbers are separate values: an
// index becomes a code by reading that row, and a code becomes an index by finding the row that
// holds it. With four rows, valid indexes are 0 to 3, and reordering the rows changes what each
// index means.
struct SidebarBorderBevel {
    uint32_t code;    // VynSwitcherBorderBevelOption
    const char* name; // untranslated, context "border bevel"
};
// The row number is the bevel index the palette's style list uses.
extern const SidebarBorderBevel kBorderBevels[4];

// Bevels cross this class in two forms: the switcher's code comes in through onBorderBevelChanged,
// while the palette sees and sends only row indexes, through borderBevelIndexChanged and
// userChangedBorderBevelIndex.
class SidebarModelUpstreamDVEKey : public APIKeyDVEParametersCallback {
    Q_OBJECT
public:
    SidebarModelUpstreamDVEKey(IVynSwitcherKeyDVEParameters* parameters, QObject* parent);

signals:
    void widthRangeChanged(double widthMin, double widthMax);
    void maskRangeChanged(double hMin, double hMax, double vMin, double vMax);
    // Has to reach a style list before any index does, since an index cannot select a row in a
    // list that is still empty.
    void borderBevelsChanged(QStringList borderBevels);
    void borderBevelIndexChanged(int index);

public slots:
    // The bevel names first, then the base's state.
    void flush();
    void userChangedShadow(bool shadowOn);
    void userChangedLightSource(double direction, double altitude);
    void userChangedBorderEnabled(bool enabled);
    void userChangedBorderBevelIndex(int index);
    void userChangedBorderWidthIn(double width);
    void userChangedBorderWidthOut(double width);
    void userChangedBorderSoftnessIn(double softness);
    void userChangedBorderSoftnessOut(double softness);
    void userChangedBorderBevelSoftness(double softness);
    void userChangedBorderBevelPosition(double position);
    void userChangedBorderOpacity(double opacity);
    void userChangedBorderColour(double hue, double sat, double luma);
    void userChangedMaskEnabled(bool maskEnabled);
    void userChangedMaskRect(double left, double top, double right, double bottom);
    void userResetMask();
    // Emits the border width and mask ranges of the mode; sends nothing.
    void videoModeChanged(VynSwitcherVideoMode mode);

private slots:
    void onBorderBevelChanged(VynSwitcherBorderBevelOption code);

private:
    friend class SidebarModelUpstreamKey;
    COMPtr<IVynSwitcherKeyDVEParameters> m_parameters;
};

class SidebarModelUpstreamFlyKey : public APIKeyFlyKeyParametersCallback {
    Q_OBJECT
public:
    SidebarModelUpstreamFlyKey(IVynSwitcherKeyFlyParameters* parameters, QObject* parent);

    // False when the switcher cannot be asked.
    bool getCanRotate() const;
    bool getCanScaleUp() const;

signals:
    // Carries both states at once, although each of the private slots below is told only one of
    // them, so a receiver need not merge two reports itself.
    void flyOrCanFlyChanged(bool fly, bool canFly);

public slots:
    void userSetFly(bool fly);
    void userSetRate(int frames);
    void userSetSize(double multiplierX, double multiplierY);
    void userSetPosition(double offsetX, double offsetY);
    void userSetRotation(double degrees);
    void userResetRotation();
    void userResetDVE();
    void userResetDVEFull();
    void userStoreAsKeyFrame(VynSwitcherFlyKeyFrame keyFrame);
    void userClearKeyFrame(VynSwitcherFlyKeyFrame keyFrame);
    void userRunToKeyFrame(VynSwitcherFlyKeyFrame keyFrame);

private slots:
    void onFlyChanged(bool fly);
    void onCanFlyChanged(bool canFly);

private:
    friend class SidebarModelUpstreamKey;
    COMPtr<IVynSwitcherKeyFlyParameters> m_parameters;
};

// The parameter sets a keyer offers decide which sub-model pointers are set; they start out null,
// so callers test a getter's result before using it, as the chroma page does with advancedChroma()
// and chroma().
class SidebarModelUpstreamKey : public QObject {
    Q_OBJECT
public:
    // Flag bits of userReset; any combination may be passed.
    // ResetAction values are sets of these bits.
    enum ResetActionBit {
        // Each action is its own power of two, so a set is formed with a bitwise or: ResetKeyMask
        // with ResetFlyRotation gives 1 + 16 = 17, and 17 & 16 is non-zero again.
        ResetKeyMask = 1,
        ResetDVEMask = 2,
        ResetFlyDVE = 4,
        ResetFlyDVEFull = 8,
        ResetFlyRotation = 16,
        ResetKeyAdjustments = 32,
        ResetChromaCorrection = 64,
        ResetColourAdjustments = 128,
        // 1 + 2 + 4 + 16 + 32 + 64 + 128 = 247. The sum is written out as a number, so a bit added
        // to the enum joins it only when this value is changed too.
        ResetAll = 247, // every bit but ResetFlyDVEFull
    };
    // A plain int, because combining two enumerators with | yields an int that C++ does not
    // convert back to the enum implicitly.
    typedef int ResetAction;

    // With the default null parent no QObject owns the model and its creator must delete it; the
    // palette builder passes an owner instead.
    SidebarModelUpstreamKey(int keyIndex, IVynSwitcherKey* key, int blockIndex, IVynSwitcher* switcher,
                            QObject* parent = nullptr);
    ~SidebarModelUpstreamKey() override;

    int keyIndex() const { return m_keyIndex; }
    // The switcher's product id (0 without the private interface); names the size-link setting.
    uint32_t productId() const { return m_productId; }

    SidebarModelUpstreamLumaKey* luma() const { return m_luma; }
    SidebarModelUpstreamChromaKey* chroma() const { return m_chroma; }
    SidebarModelUpstreamAdvancedChromaKey* advancedChroma() const { return m_advancedChroma; }
    SidebarModelUpstreamPatternKey* pattern() const { return m_pattern; }
    SidebarModelUpstreamDVEKey* dve() const { return m_dve; }
    SidebarModelUpstreamFlyKey* flyKey() const { return m_flyKey; }

signals:
    void keyTypeChanged(VynSwitcherKeyType type);
    void fillSourcesChanged(QStringList sources);
    // The index counts rows of the list sent by fillSourcesChanged, so it has meaning only
    // together with the latest list; the key source pair works likewise.
    void fillSourceChanged(int index);
    void keySourcesChanged(QStringList sources);
    void keySourceChanged(int index);
    void onAirChanged(bool onAir);
    void canBeDVEKeyChanged(bool canBeDVEKey);
    void maskEnabledChanged(bool enabled);
    void maskRectChanged(double left, double top, double right, double bottom);
    // Besides describing the mask limits, this report sets the range of the colour picker on the
    // advanced chroma page.
    void maskRangeChanged(double hMin, double hMax, double vMin, double vMax);
    void sizeLinkChanged(bool linked);
    void videoDimensionsChanged(double newWidth, double newHeight);

public slots:
    // Qt signals keep no past values for later receivers, so state sent out before a page has
    // connected does not reach that page.
    void flush();
    void userChangedKeyType(VynSwitcherKeyType type);
    void userChangedFillSource(int index);
    void userChangedKeySource(int index);
    void userChangedMaskEnabled(bool enabled);
    void userChangedMaskRect(double left, double top, double right, double bottom);
    void userResetMask();
    void userReset(ResetAction action);
    void userChangedSizeLink(bool linked);

protected slots:
    void onVideoModeChanged(VynSwitcherVideoMode mode);
    void onOnAirChanged(bool onAir);
    void onPreviewTransitionChanged(bool previewTransition);

private:
    int m_keyIndex = 0;
    uint32_t m_productId = 0;
    COMPtr<IVynSwitcherKey> m_key;
    APIKeyCallback* m_keyWrapper = nullptr;
    APISwitcherCallback* m_switcherWrapper = nullptr;
    COMPtr<IVynSwitcherMixEffectBlock> m_block;
    APITransitionCallback* m_transitionWrapper = nullptr;
    // A raw pointer member deletes nothing when this object goes away; the sub-model constructors
    // take a QObject parent, which can own them.
    SidebarModelUpstreamLumaKey* m_luma = nullptr;
    SidebarModelUpstreamChromaKey* m_chroma = nullptr;
    SidebarModelUpstreamAdvancedChromaKey* m_advancedChroma = nullptr;
    SidebarModelUpstreamPatternKey* m_pattern = nullptr;
    SidebarModelUpstreamDVEKey* m_dve = nullptr;
    SidebarModelUpstreamFlyKey* m_flyKey = nullptr;
    InputSourceModel* m_keySources = nullptr;
    InputSourceModel* m_fillSources = nullptr;
};
