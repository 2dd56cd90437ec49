// The chroma page of the upstream key palette: the plain chroma keyer's hue, gain, Y suppress,
// lift and narrow range, or the advanced keyer's sample, preview, sampling cursor and adjustment
// groups, whichever the bound keyer offers; fill source, mask and the flying key for both.
#pragma once

#include "SidebarWidgetUpstreamKey.h"

#include <QPointer>

class SidebarFragmentHue;
class SidebarWidgetChromaKeyColourPicker;
class SidebarWidgetColourButton;
class StyledPushButton;

// The page keeps one set of controls and is pointed at a key through the two model overrides. The
// accessors are const but return non-const widgets, so a caller holding a const page can still
// change its controls.
class SidebarWidgetUpstreamChromaKey : public SidebarWidgetUpstreamKeyWidget {
    Q_OBJECT
public:
    // The advanced keyer's sliders in order.
    enum Adjustment {
        // The values double as indexes into m_adjustments, from Foreground at 0 to Blue at 10.
        // That makes AdjustmentCount 11, the size of the array, so it has to stay last, and a new
        // slider goes in before it.
        Foreground, Background, KeyEdge, Spill, FlareSuppression, Brightness, Contrast, Saturation, Red, Green, Blue,
        AdjustmentCount
    };

    explicit SidebarWidgetUpstreamChromaKey(QWidget* parent = nullptr);

    void disconnectFromModel(SidebarModelUpstreamKey* model) override;
    void connectToModel(SidebarModelUpstreamKey* model) override;

    UpstreamKeyMenuButton* menuButton() const { return m_menu; }
    SidebarWidgetComboBox* fillCombo() const { return m_fill; }
    QWidget* plainGroup() const { return m_plain; }
    QWidget* advancedGroup() const { return m_advanced; }
    SidebarFragmentHue* hue() const { return m_hue; }
    SidebarFragmentLabelSliderSpinBox* gain() const { return m_gain; }
    SidebarFragmentLabelSliderSpinBox* ySuppress() const { return m_ySuppress; }
    SidebarFragmentLabelSliderSpinBox* lift() const { return m_lift; }
    SidebarWidgetCheckBox* narrow() const { return m_narrow; }
    SidebarWidgetPropertyCheckBox* sampleCheck() const { return m_sample; }
    SidebarWidgetColourButton* sampleSwatch() const { return m_swatch; }
    StyledPushButton* previewButton() const { return m_preview; }
    SidebarWidgetChromaKeyColourPicker* picker() const { return m_picker; }
    // Indexes the array directly without a range check, so pass a real slider; AdjustmentCount
    // itself is one past the end.
    SidebarFragmentLabelSliderSpinBox* adjustment(Adjustment a) const { return m_adjustments[a]; }
    SidebarWidgetPropertyCheckBox* maskCheck() const { return m_maskCheck; }
    SidebarFragmentMask* mask() const { return m_mask; }
    SidebarWidgetUpstreamFlyKey* flyKey() const { return m_flyKey; }

private slots:
    void onPreviewPressed();
    // Takes the sample as one luma and two colour difference values, not as RGB.
    void onSampledColorChanged(double y, double cb, double cr);

private:
    // A QPointer becomes null by itself when the model is destroyed, so code that uses it has to
    // test it first.
    QPointer<SidebarModelUpstreamKey> m_model;
    UpstreamKeyMenuButton* m_menu;
    SidebarWidgetComboBox* m_fill;
    QWidget* m_plain;
    SidebarFragmentHue* m_hue;
    SidebarFragmentLabelSliderSpinBox* m_gain;
    SidebarFragmentLabelSliderSpinBox* m_ySuppress;
    SidebarFragmentLabelSliderSpinBox* m_lift;
    SidebarWidgetCheckBox* m_narrow;
    QWidget* m_advanced;
    SidebarWidgetPropertyCheckBox* m_sample;
    SidebarWidgetColourButton* m_swatch;
    StyledPushButton* m_preview;
    SidebarWidgetChromaKeyColourPicker* m_picker;
    // Sized by the enum, so adding an adjustment there also adds a slot here that needs its own
    // slider.
    SidebarFragmentLabelSliderSpinBox* m_adjustments[AdjustmentCount];
    SidebarWidgetPropertyCheckBox* m_maskCheck;
    SidebarFragmentMask* m_mask;
    SidebarWidgetUpstreamFlyKey* m_flyKey;
};
