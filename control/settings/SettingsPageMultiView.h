// The Multi View tab: a selector of the switcher's multiviews (shown for two or more), the chosen
// multiview's layout buttons ("CMvP"), the all-meters button and the meter opacity ("VuMo") with
// slider and box, and its window grid (SettingsMultiViewWindowLayout). Every change is sent at
// once; the switcher's reports overwrite what the controls show, set with their signals blocked,
// so only the operator's actions send.
//
// Page i of both stacks is multiview i: a multiview that cannot change its layout has an empty
// layout-selector page. Capabilities are asked directly on the multiview (failures count as
// false).
#pragma once

#include "APIVideoObjects.h"
#include "COMPtr.h"
#include "SwitcherDialog.h"

#include <QList>
#include <QSharedPointer>
#include <QWidget>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class RadioButtonWithId;
class SettingsMultiViewWindowLayout;
class StretchPixmapButtonGroup;
class StyledIntegerSpinBox;
class StyledPushButton;
class StyledSlider;
class VLineWidget;

// The layout selector of one multiview.
class LayoutButtons : public QWidget {
    Q_OBJECT
public:
    LayoutButtons(bool exclusive, QWidget* parent);
    ~LayoutButtons() override;

    virtual void setInterface(IVynSwitcherMultiView* view);
    virtual void createButtons() = 0;
    const QList<RadioButtonWithId*>& buttons() const { return m_buttons; }

public slots:
    virtual void setLayout(int id, bool checked) = 0;
    virtual void onLayoutChanged(VynSwitcherMultiViewLayout layout) = 0;

protected:
    // Deletes the buttons (and any other child widget) the selector has.
    void removeButtons();
    RadioButtonWithId* addLayoutButton(int id, const QRect& geometry, const QString& styleSheet);

    COMPtr<IVynSwitcherMultiView> m_view;
    QSharedPointer<APIMultiViewCallback> m_callback;
    QButtonGroup* m_group;
    QList<RadioButtonWithId*> m_buttons;
    bool m_exclusive;
};

// Four preset arrangements of two large and eight small windows: "top" 12, "bottom" 3,
// "left" 10, "right" 5.
class LayoutButtonsTenWindow : public LayoutButtons {
    Q_OBJECT
public:
    explicit LayoutButtonsTenWindow(QWidget* parent);
    void createButtons() override;

public slots:
    void setLayout(int id, bool checked) override;
    void onLayoutChanged(VynSwitcherMultiViewLayout layout) override;
};

// One button per quarter (1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right): checked
// divides the quarter into four windows; the layout is the OR of the checked buttons.
class LayoutButtonsQuadrant : public LayoutButtons {
    Q_OBJECT
public:
    explicit LayoutButtonsQuadrant(QWidget* parent);
    void createButtons() override;

public slots:
    void setLayout(int id, bool checked) override;
    void onLayoutChanged(VynSwitcherMultiViewLayout layout) override;
};

class SettingsPageMultiView : public TabbedDialogPage {
    Q_OBJECT
public:
    explicit SettingsPageMultiView(QWidget* parent);
    ~SettingsPageMultiView() override;

    void setSwitcher(IVynSwitcher* switcher) override;
    void cancelChanges() override;

    // The controls, for the program's tests.
    StretchPixmapButtonGroup* selector() const { return m_selector; }
    QWidget* selectorContainer() const { return m_selectorContainer; }
    QStackedWidget* layoutStack() const { return m_layoutStack; }
    QStackedWidget* gridStack() const { return m_gridStack; }
    QLabel* layoutTitle() const { return m_layoutTitle; }
    QLabel* metersTitle() const { return m_metersTitle; }
    QLabel* opacityLabel() const { return m_opacityLabel; }
    StyledPushButton* allMetersButton() const { return m_allMeters; }
    StyledSlider* opacitySlider() const { return m_slider; }
    StyledIntegerSpinBox* opacityBox() const { return m_spinBox; }
    VLineWidget* separator() const { return m_separator; }
    SettingsMultiViewWindowLayout* currentGrid() const;

public slots:
    void multiViewButtonClicked(int id);
    void vuMeterAllEnabledChanged();
    void vuMeterButtonClicked();
    void vuMeterOpacitySliderChanged(int opacity);
    void vuMeterOpacitySliderReleased();
    void vuMeterOpacityValueChanged(int opacity);
    void onVuMeterOpacityChanged();

private:
    IVynSwitcherMultiView* currentMultiView() const;
    void sendOpacity(int percent);
    // The current multiview's opacity in whole percent; false when it cannot be read.
    bool readOpacity(int& percent) const;
    void showOpacity(int percent, bool slider);

    QList<COMPtr<IVynSwitcherMultiView>> m_multiViews;
    QList<QSharedPointer<APIMultiViewCallback>> m_opacityCallbacks;
    QWidget* m_selectorContainer;
    QVBoxLayout* m_selectorBox;
    StretchPixmapButtonGroup* m_selector = nullptr;
    QGridLayout* m_sections;
    QLabel* m_layoutTitle;
    QStackedWidget* m_layoutStack;
    QLabel* m_metersTitle;
    StyledPushButton* m_allMeters;
    QLabel* m_opacityLabel;
    StyledSlider* m_slider;
    StyledIntegerSpinBox* m_spinBox;
    VLineWidget* m_separator;
    QStackedWidget* m_gridStack;
};
