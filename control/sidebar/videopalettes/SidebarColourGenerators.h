// The colour generators palette: one model per colour generator input and the palette that shows
// every generator's hue, saturation and luminance at once.
#pragma once

#include "COMPtr.h"
#include "SidebarWidgetBase.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherTypes.h"

#include <QList>
#include <QObject>

class APIInputColorCallback;
class QStackedWidget;
class SidebarWidgetBorder;
class SidebarWidgetColourButton;
class SidebarWidgetColourSlider;
class SidebarWidgetRadioButton;
class SidebarWidgetSpinBox;
class SidebarWidgetSpinBoxLabel;

// One colour generator. The palette sees hue, saturation and luma in 0..1; the switcher's hue is
// in degrees, scaled by kHueScale (359.9, the largest hue it takes).
class SidebarModelColourGenerator : public QObject {
    Q_OBJECT
public:
    static constexpr double kHueScale = 359.9;

    SidebarModelColourGenerator(int index, IVynSwitcherInputColor* colour, QObject* parent = nullptr);
    ~SidebarModelColourGenerator() override;

    int index() const { return m_index; }

signals:
    void colourChanged(double hue, double sat, double luma);

public slots:
    void flush();
    void userChangedColour(double hue, double sat, double luma);

protected slots:
    void onColourChange();

private:
    int m_index;
    COMPtr<IVynSwitcherInputColor> m_colour;
    APIInputColorCallback* m_callback = nullptr;
};

// The nine controls of one generator; the widgets are children of the palette.
class SidebarWidgetColourGeneratorControls : public QObject {
    Q_OBJECT
public:
    explicit SidebarWidgetColourGeneratorControls(QWidget* parent);

    SidebarWidgetColourButton* swatch() const { return m_swatch; }
    SidebarWidgetColourSlider* hueSlider() const { return m_hueSlider; }
    SidebarWidgetColourSlider* satSlider() const { return m_satSlider; }
    SidebarWidgetColourSlider* lumSlider() const { return m_lumSlider; }
    SidebarWidgetSpinBox* hueBox() const { return m_hueBox; }
    SidebarWidgetSpinBox* satBox() const { return m_satBox; }
    SidebarWidgetSpinBox* lumBox() const { return m_lumBox; }
    // Places the widgets on a page of the stack.
    void placeOn(QWidget* page, int leftOffset, int width);

signals:
    void colourChanged(double hue, double sat, double luma);

public slots:
    void setColour(double hue, double sat, double luma);

protected slots:
    void onBoxValueChanged();
    void onPickerValueChanged(double hue, double sat, double luma);
    void onSliderValueChanged();

private:
    SidebarWidgetColourButton* m_swatch;
    SidebarWidgetSpinBoxLabel* m_hueLabel;
    SidebarWidgetSpinBoxLabel* m_satLabel;
    SidebarWidgetSpinBoxLabel* m_lumLabel;
    SidebarWidgetColourSlider* m_hueSlider;
    SidebarWidgetColourSlider* m_satSlider;
    SidebarWidgetColourSlider* m_lumSlider;
    SidebarWidgetSpinBox* m_hueBox;
    SidebarWidgetSpinBox* m_satBox;
    SidebarWidgetSpinBox* m_lumBox;
};

class SidebarWidgetColourGenerators : public SidebarWidgetBase {
    Q_OBJECT
public:
    explicit SidebarWidgetColourGenerators(QWidget* parent = nullptr);
    ~SidebarWidgetColourGenerators() override;

    void connectToModels(QList<SidebarModelColourGenerator*> models);
    void setCurrentGroup(int group);
    void updateLayout();

    int currentGroup() const;
    const QList<SidebarWidgetRadioButton*>& groupButtons() const { return m_groupButtons; }
    const QList<SidebarWidgetColourGeneratorControls*>& controls() const { return m_controls; }
    QStackedWidget* stack() const { return m_stack; }

protected slots:
    void onGroupBtnPressed();
    void onColourBtnPressed();

private:
    SidebarWidgetBorder* m_border;
    QStackedWidget* m_stack;
    QList<SidebarWidgetRadioButton*> m_groupButtons;
    QList<SidebarWidgetColourGeneratorControls*> m_controls;
};
