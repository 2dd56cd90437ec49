// The compact colour panel of a camera's control unit: lift, gamma or gain (three tabs) edited
// with the colour wheel (chroma), the master wheel (all four channels, or with Alt the luma
// only), the readout (one channel at a time) and a double-click on the wheel (RGB to the
// category's default); a reset / copy / paste menu and a colour-bars / detail menu; the button
// that asks for the full colour panel.
//
// It knows no camera: the camera unit wires its signals to the colour model and the model's
// reports to its slots. Reports of another category than the shown one are dropped (a tab change
// asks for them again with flushRequest); non-finite reports are dropped and others clamped to
// the category's range. Report slots never emit. Owns its two menus. Main thread only.
#pragma once

#include "ColourRGBY.h"

#include <QGraphicsWidget>
#include <QPair>
#include <QPointF>

#include <memory>

class CameraControlColourReadout;
class CameraControlColourWheel;
class ComboBoxPopupMenu;
class GraphicsWidgetStack;
class SwitcherGraphicsButton;
class SwitcherGraphicsWheel;

class CameraControlColourAdjust : public QGraphicsWidget {
    Q_OBJECT
public:
    enum ResetMenuId { ResetLift = 0, ResetGamma, ResetGain, ResetAll, Copy, Paste, PasteToAll };
    enum SettingsMenuId { ColourBars = 0, DetailOff, DetailDefault, DetailMedium, DetailHigh };

    explicit CameraControlColourAdjust(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CameraControlColourAdjust() override;

    bool isExpandButtonChecked() const;
    void setExpandButtonChecked(bool checked);
    // 0 lift, 1 gamma, 2 gain; -1 otherwise.
    int getCurrentColourCategory() const;
    void connectToEventFilter(QObject* filter);
    // Where a pan/tilt wheel goes in an area of size `size` within a block of height `height`.
    static QRectF calculatePanTiltWheelRect(QSizeF size, double height);

    ColourRGBY currentValues() const { return m_current; }
    bool colourBarsEnabled() const { return m_colourBars; }
    SwitcherGraphicsButton* tabButton(int category) const { return m_tabs[category]; }
    CameraControlColourWheel* colourWheel() const { return m_wheel; }
    SwitcherGraphicsWheel* masterWheel() const { return m_masterWheel; }
    CameraControlColourReadout* readout() const { return m_readout; }
    SwitcherGraphicsButton* expandButton() const { return m_expand; }
    SwitcherGraphicsButton* resetButton() const { return m_resetButton; }
    SwitcherGraphicsButton* settingsButton() const { return m_settingsButton; }
    GraphicsWidgetStack* stack() const { return m_stack; }
    QGraphicsWidget* tabBar() const { return m_tabBar; }
    QGraphicsWidget* wheelArea() const { return m_wheelArea; }
    QGraphicsWidget* bottomBar() const { return m_bottomBar; }
    ComboBoxPopupMenu* resetMenu() const { return m_resetMenu.get(); }
    ComboBoxPopupMenu* settingsMenu() const { return m_settingsMenu.get(); }

public slots:
    void setColourWheelRanges(QPair<qreal, qreal> liftRange, QPair<qreal, qreal> gammaRange,
                              QPair<qreal, qreal> gainRange);
    void setLift(ColourRGBY rgby);
    void setGamma(ColourRGBY rgby);
    void setGain(ColourRGBY rgby);
    void setColourCategory(int category);
    void setPasteMenuItemEnabled(bool enabled);
    void setDetailLevel(int level);
    void setColourBarsEnabled(bool enabled);
    void setOnAir(bool onAir);

signals:
    void flushRequest();
    void liftYCbCrChanged(ColourYCbCr yCbCr, double rgbyLuma, bool useCachedYCbCrLuma);
    void liftChanged(ColourRGBY rgby);
    void liftReset();
    void gammaYCbCrChanged(ColourYCbCr yCbCr, double rgbyLuma, bool useCachedYCbCrLuma);
    void gammaChanged(ColourRGBY rgby);
    void detailLevelChanged(int level);
    void colourBarsChanged(bool enabled);
    void gammaReset();
    void gainYCbCrChanged(ColourYCbCr yCbCr, double rgbyLuma, bool useCachedYCbCrLuma);
    void gainChanged(ColourRGBY rgby);
    void gainReset();
    void expandButtonClicked(bool checked);
    void copySettings();
    void pasteSettings();
    void pasteSettingsToAll();

private slots:
    void liftClicked(bool checked);
    void gammaClicked(bool checked);
    void gainClicked(bool checked);
    void menuClicked(bool checked);
    void settingsMenuClicked(bool checked);
    void onMenuItemClicked(int itemId);
    void onSettingsMenuItemClicked(int itemId);
    void colourWheelValueChanged(QPointF value);
    void colourAdjusted(double value, Qt::KeyboardModifiers modifiers);
    void colourAdjusted(double red, double green, double blue, double luma);
    void onResetRgb();
    void hideMenu();
    void hideSettingsMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void changeTabState(int category);
    void setCurrentColourValues(const ColourRGBY& values);
    void emitValues();
    void doLayout();

    int m_category = -1;
    ColourRGBY m_current;
    bool m_colourBars = false;

    QGraphicsWidget* m_tabBar;
    SwitcherGraphicsButton* m_tabs[3];
    GraphicsWidgetStack* m_stack;
    QGraphicsWidget* m_colourPage;
    QGraphicsWidget* m_wheelArea;
    QGraphicsWidget* m_bottomBar;
    CameraControlColourWheel* m_wheel;
    SwitcherGraphicsButton* m_expand;
    SwitcherGraphicsWheel* m_masterWheel;
    CameraControlColourReadout* m_readout;
    SwitcherGraphicsButton* m_resetButton;
    SwitcherGraphicsButton* m_settingsButton;
    std::unique_ptr<ComboBoxPopupMenu> m_resetMenu;
    std::unique_ptr<ComboBoxPopupMenu> m_settingsMenu;
};
