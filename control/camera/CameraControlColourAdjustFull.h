// The wide colour-correction panel the camera page opens beside one camera's unit: lift, gamma
// and gain side by side (colour wheel, master wheel, readout and reset button each), six sliders
// for contrast, pivot, saturation, hue, luma mix and tint with their value captions, and a menu
// of resets, copy and paste.
//
// It talks to the camera's colour model and the camera-control model directly; everything shown
// comes from the models' flush and reports. A report is applied to every slider except the one the
// operator holds; wheel reports always apply. Owns its menu; clips its children for the opening
// animation. Main thread only.
#pragma once

#include "ColourRGBY.h"

#include <QGraphicsWidget>
#include <QPair>
#include <QPointF>
#include <QSharedPointer>

#include <memory>

// Forward declarations are enough, because the inline accessors below only hand out pointers to
// these types and never look inside them.
class CameraControlColourModel;
class CameraControlColourReadout;
class CameraControlColourWheel;
class CameraControlModel;
class CameraControlUnitVyn;
class ComboBoxPopupMenu;
class SwitcherGraphicsButton;
class SwitcherGraphicsSlider;
class SwitcherGraphicsWheel;

// The signals carry the operator's edits out and the public slots take values in. Their colour
// arguments line up with the colour model's user slots and change signals, so a change to a pair's
// order or units has to be made on both sides.
class CameraControlColourAdjustFull : public QGraphicsWidget {
    Q_OBJECT
public:
    // The first three ids equal the group indices 0 to 2, and the next six equal ResetContrast
    // plus the Slider value: Hue is 2, so ResetHue is 3 + 2 = 5. Inserting an id shifts those
    // after it and breaks that match.
    enum MenuId {
        ResetLift = 0, ResetGamma, ResetGain, ResetContrast, ResetPivot, ResetHue, ResetSaturation,
        ResetLumMix, ResetTint, ResetAll, Copy, Paste, PasteToAll
    };
    // SliderCount sizes m_values and m_sliders, so it has to stay last and is not itself a valid
    // index.
    enum Slider { Contrast = 0, Pivot, Hue, Saturation, LumaMix, Tint, SliderCount };

    explicit CameraControlColourAdjustFull(CameraControlUnitVyn* parentCCU, QGraphicsItem* parent = nullptr,
                                           Qt::WindowFlags flags = Qt::WindowFlags());
    // Defined out of line because destroying m_menu needs the complete ComboBoxPopupMenu type,
    // which is only forward-declared here.
    ~CameraControlColourAdjustFull() override;

    void connectToCameraModel(CameraControlModel* model);
    void connectToCameraColourModel(QSharedPointer<CameraControlColourModel> model);

    CameraControlUnitVyn* parentCCU() const { return m_parentCCU; }
    int cameraIndex() const { return m_cameraIndex; }
    double sliderValue(Slider s) const { return m_values[s]; }
    // The caption's value text of a slider, as drawn.
    QString valueText(Slider s) const;
    // Indexes m_groups without a check, so the category must be 0, 1 or 2; the model's fourth
    // category, offset, has no group here. The result is a copy, and changing it does not affect
    // the panel.
    ColourRGBY categoryValues(int category) const { return m_groups[category].values; }

    SwitcherGraphicsSlider* slider(Slider s) const { return m_sliders[s]; }
    CameraControlColourWheel* colourWheel(int category) const { return m_groups[category].wheel; }
    SwitcherGraphicsWheel* masterWheel(int category) const { return m_groups[category].master; }
    CameraControlColourReadout* readout(int category) const { return m_groups[category].readout; }
    SwitcherGraphicsButton* resetButton(int category) const { return m_groups[category].reset; }
    QGraphicsWidget* group(int category) const { return m_groups[category].container; }
    QGraphicsWidget* sliderArea() const { return m_sliderArea; }
    SwitcherGraphicsButton* menuButton() const { return m_menuButton; }
    // Ownership stays with m_menu; the caller must not delete the pointer or keep it beyond the
    // panel's life.
    ComboBoxPopupMenu* menu() const { return m_menu.get(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    // The pair holds pivot first and contrast second, the reverse of the Slider enum, where
    // Contrast is 0 and Pivot is 1.
    void setContrast(QPair<qreal, qreal> pivotContrast);
    void setColourAdjust(QPair<qreal, qreal> hueSaturation);
    void setLuminance(double value);
    // The pair holds temperature and tint, but the panel has a slider for tint alone. tintChanged
    // therefore carries one number, and the model's userChangeTint adds the temperature it already
    // holds.
    void setWhiteBalance(QPair<qreal, qreal> balanceTint);
    void setColourWheelRanges(QPair<qreal, qreal> liftRange, QPair<qreal, qreal> gammaRange,
                              QPair<qreal, qreal> gainRange);
    void setLift(ColourRGBY rgby);
    void setGamma(ColourRGBY rgby);
    void setGain(ColourRGBY rgby);
    void setPasteMenuItemEnabled(bool enabled);

signals:
    void contrastChanged(double pivot, double contrast);
    void colourAdjustChanged(double hue, double saturation);
    void luminanceChanged(double value);
    void tintChanged(double value);
    // With useCachedYCbCrLuma true the model replaces yCbCr.y by the luma of the colour it holds,
    // so only cb and cr count. rgbyLuma is separate: it becomes the y channel as it stands.
    void liftYCbCrChanged(ColourYCbCr yCbCr, double rgbyLuma, bool useCachedYCbCrLuma);
    void liftChanged(ColourRGBY rgby);
    // The model's userResetLift takes two defaulted flags. A connection by member pointer cannot
    // fill in defaults, so it needs a lambda.
    void liftReset();
    void gammaYCbCrChanged(ColourYCbCr yCbCr, double rgbyLuma, bool useCachedYCbCrLuma);
    void gammaChanged(ColourRGBY rgby);
    void gammaReset();
    void gainYCbCrChanged(ColourYCbCr yCbCr, double rgbyLuma, bool useCachedYCbCrLuma);
    void gainChanged(ColourRGBY rgby);
    void gainReset();
    // Each flag covers one half of the pair: (true, false) puts the pivot back to 0.5 in the model
    // and keeps the contrast.
    void contrastReset(bool resetPivot, bool resetContrast);
    void colourAdjustReset(bool resetHue, bool resetSat);
    void luminanceReset();
    void tintReset();
    void colourCategoryChanged(int category);
    void copySettings(int index);
    void pasteSettings(int index);
    void pasteSettingsToAll();

private slots:
    void contrastValueChanged(double value);
    void contrastReleased();
    void pivotValueChanged(double value);
    void pivotReleased();
    void saturationValueChanged(double value);
    void saturationReleased();
    void hueValueChanged(double value);
    void hueReleased();
    void luminanceValueChanged(double value);
    void luminanceReleased();
    void tintValueChanged(double value);
    void tintReleased();
    void liftValueChanged(QPointF value);
    // The name is overloaded, so a connection by member pointer has to choose the form with
    // QOverload.
    void liftValueAdjusted(double value, Qt::KeyboardModifiers modifiers);
    void liftValueAdjusted(double red, double green, double blue, double luma);
    void resetLiftRgb();
    void gammaValueChanged(QPointF value);
    void gammaValueAdjusted(double value, Qt::KeyboardModifiers modifiers);
    void gammaValueAdjusted(double red, double green, double blue, double luma);
    void resetGammaRgb();
    void gainValueChanged(QPointF value);
    void gainValueAdjusted(double value, Qt::KeyboardModifiers modifiers);
    void gainValueAdjusted(double red, double green, double blue, double luma);
    void resetGainRgb();
    void menuButtonClicked(bool checked);
    void menuItemClicked(int itemId);
    void hideMenu();

protected:
    // Qt calls this only for objects on which the panel was installed as a filter; returning true
    // stops the event from reaching them.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    // Group has no destructor and frees none of its widgets. Its pointers start null, so the
    // accessors above return null until the group is filled.
    struct Group {
        ColourRGBY values;
        CameraControlColourWheel* wheel = nullptr;
        SwitcherGraphicsWheel* master = nullptr;
        CameraControlColourReadout* readout = nullptr;
        SwitcherGraphicsButton* reset = nullptr;
        QGraphicsWidget* container = nullptr;
    };

    void sliderChanged(Slider s, double value);
    void emitSlider(Slider s);
    void applyReport(Slider s, double value);
    void wheelMoved(int category, QPointF p);
    void adjust(int category, const ColourRGBY& delta);
    void resetRgb(int category);
    void applyCategory(int category, const ColourRGBY& rgby);
    void emitCategory(int category);
    void doLayout();

    // Starts as zeros, which is not neutral: the model's reset values are 0.5 for contrast, pivot,
    // hue, saturation and tint, and 1 for luma mix.
    double m_values[SliderCount] = {};
    Group m_groups[3];
    // -1 can never be an array index, so callers of cameraIndex() must expect it until a real
    // index is stored.
    int m_cameraIndex = -1;
    // Unlike m_sliders, this pointer and the plain ones below have no initialiser, so the
    // constructor must set them before anything reads them.
    CameraControlUnitVyn* m_parentCCU;
    QGraphicsWidget* m_titleBar;
    QGraphicsWidget* m_sliderArea;
    SwitcherGraphicsSlider* m_sliders[SliderCount] = {};
    SwitcherGraphicsButton* m_menuButton;
    // Declared last, so it is destroyed first, before the base class destructor deletes the child
    // items.
    std::unique_ptr<ComboBoxPopupMenu> m_menu;
};
