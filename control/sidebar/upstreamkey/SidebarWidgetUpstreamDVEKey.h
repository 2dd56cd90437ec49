// The DVE page of the upstream key palette: fill source, the transform, the DVE's own mask, the
// drop shadow with its light source, the border with colour, widths, softness, opacity and (on
// products that have them) bevels, and the key frames.
#pragma once

#include "SidebarWidgetUpstreamKey.h"

class SidebarFragmentColour;
class SidebarFragmentLightSource;
class SidebarWidgetLabel;

class SidebarWidgetUpstreamDVEKey : public SidebarWidgetUpstreamKeyWidget {
    Q_OBJECT
public:
    enum BorderSlider { OuterWidth, InnerWidth, OuterSoften, InnerSoften, Opacity, BevelPosition, BevelSoften, SliderCount };

    explicit SidebarWidgetUpstreamDVEKey(QWidget* parent = nullptr);

    void disconnectFromModel(SidebarModelUpstreamKey* model) override;
    void connectToModel(SidebarModelUpstreamKey* model) override;

    // Whether the product (a four-character product id) offers border bevels.
    static bool productHasBevels(uint32_t productId);

    UpstreamKeyMenuButton* menuButton() const { return m_menu; }
    SidebarWidgetComboBox* fillCombo() const { return m_fill; }
    SidebarWidgetUpstreamFlyKeyTransform* transform() const { return m_transform; }
    SidebarWidgetPropertyCheckBox* maskCheck() const { return m_maskCheck; }
    SidebarFragmentMask* mask() const { return m_mask; }
    SidebarWidgetPropertyCheckBox* shadowCheck() const { return m_shadowCheck; }
    SidebarFragmentLightSource* lightSource() const { return m_lightSource; }
    SidebarWidgetPropertyCheckBox* borderCheck() const { return m_borderCheck; }
    SidebarFragmentColour* borderColour() const { return m_colour; }
    SidebarWidgetLabel* styleLabel() const { return m_styleLabel; }
    SidebarWidgetComboBox* styleCombo() const { return m_style; }
    SidebarFragmentLabelSliderSpinBox* slider(BorderSlider s) const { return m_sliders[s]; }
    SidebarWidgetUpstreamFlyKeyFrame* keyFrames() const { return m_keyFrames; }

private slots:
    void borderEnabledChanged(bool enabled);

private:
    bool bevelsOffered() const;

    UpstreamKeyMenuButton* m_menu;
    SidebarWidgetComboBox* m_fill;
    SidebarWidgetUpstreamFlyKeyTransform* m_transform;
    SidebarWidgetPropertyCheckBox* m_maskCheck;
    SidebarFragmentMask* m_mask;
    SidebarWidgetPropertyCheckBox* m_shadowCheck;
    SidebarFragmentLightSource* m_lightSource;
    SidebarWidgetPropertyCheckBox* m_borderCheck;
    SidebarFragmentColour* m_colour;
    SidebarWidgetLabel* m_styleLabel;
    SidebarWidgetComboBox* m_style;
    SidebarFragmentLabelSliderSpinBox* m_sliders[SliderCount];
    SidebarWidgetUpstreamFlyKeyFrame* m_keyFrames;
    SidebarModelUpstreamKey* m_model = nullptr;
};
