// One column of the equaliser dialog: the controls of one band of a strip's equaliser. A header
// with the band's on/off button (titled "Band n") and the shape drop-down (an icon pill opening a
// menu of the shapes the band supports), then the frequency, gain and Q dials under separator
// lines. The band owns the wrapper of its library band: every control sends one change message,
// and every report is shown (with the receiving control's signals blocked, so nothing goes
// back). A shape report shows the dials that shape needs. A typed frequency outside the current
// range moves the band to the supported range that holds it; when no supported range with
// readable limits is found the band keeps its range and the frequency is clamped to it.
// Unknown shapes show the gain dial and no icon. Main thread only.
#pragma once

#include "APIAudioTypes.h"
#include "APIAudioVeltrixEffects.h"
#include "PopupMenus.h"
#include "SidebarControls.h"
#include "SwitcherPixmap.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QWidget>

class HLineWidget;
class QActionGroup;
class VeltrixAudioEqualiserDial;
class VeltrixAudioEqualiserFrequencyDial;

class ActiveBandButton : public SidebarWidgetPixmapButton {
    Q_OBJECT
public:
    ActiveBandButton(const QString& text, QWidget* parent = nullptr);
    void setEqualiserActive(bool active);
    bool isEqualiserActive() const { return m_equaliserActive; }
    // The title's colour in the current state.
    QColor titleColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void init();
    bool m_equaliserActive = true;
};

class BandShapeDropDown : public QWidget {
    Q_OBJECT
public:
    static const QSize kButtonSize;
    explicit BandShapeDropDown(QWidget* parent = nullptr);
    ~BandShapeDropDown() override;

    void addBandShapes(unsigned int supported);
    ComboBoxIconPopupMenu* menu() const { return m_menu; }
    // The ids of the menu's items, in menu order.
    QList<int> menuShapes() const;
    // The shape whose icon shows (0: none).
    unsigned int currentShape() const { return m_currentShape; }
    bool hasIcon() const { return m_currentIcon && !m_currentIcon->isNull(); }

signals:
    void shapeSelected(VynSwitcherVeltrixAudioEqualizerBandShape shape);

public slots:
    void onShapeChanged(VynSwitcherVeltrixAudioEqualizerBandShape shape);
    void onShapeSelected(int item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const SwitcherPixmap* m_currentIcon = nullptr;
    ComboBoxIconPopupMenu* m_menu;
    QActionGroup* m_group;
    QMap<unsigned int, SwitcherPixmap> m_icons;
    unsigned int m_currentShape = 0;
};

class BandDropMenuPositioner : public QObject, public ComboBoxPopupPositioner {
    Q_OBJECT
public:
    explicit BandDropMenuPositioner(QWidget* dropDown);
    QPoint popupGlobalPosition(int) override;

private:
    QWidget* m_dropDown;
};

class VeltrixAudioEqualiserBand : public QWidget {
    Q_OBJECT
public:
    VeltrixAudioEqualiserBand(int number, QWidget* parent = nullptr);
    ~VeltrixAudioEqualiserBand() override;

    void setInterface(IVynSwitcherVeltrixAudioEqualizerBand* band);

    ActiveBandButton* button() const { return m_button; }
    BandShapeDropDown* shapeDropDown() const { return m_shape; }
    VeltrixAudioEqualiserFrequencyDial* frequencyDial() const { return m_frequency; }
    VeltrixAudioEqualiserDial* gainDial() const { return m_gain; }
    VeltrixAudioEqualiserDial* qFactorDial() const { return m_qFactor; }
    HLineWidget* gainLine() const { return m_gainLine; }
    HLineWidget* qFactorLine() const { return m_qLine; }
    APIVeltrixAudioEqualiserBand& wrapper() { return m_wrapper; }

public slots:
    void equaliserActiveChanged(bool on);

private slots:
    void onBandShapeChanged(VynSwitcherVeltrixAudioEqualizerBandShape shape);
    void onActiveChanged(bool on);
    void onFrequencyEdited(uint32_t frequency);

private:
    QList<VeltrixAudioEqualiserDial*> m_dials;
    HLineWidget* m_gainLine;
    VeltrixAudioEqualiserDial* m_gain;
    HLineWidget* m_qLine;
    VeltrixAudioEqualiserDial* m_qFactor;
    ActiveBandButton* m_button;
    BandShapeDropDown* m_shape;
    VeltrixAudioEqualiserFrequencyDial* m_frequency;
    APIVeltrixAudioEqualiserBand m_wrapper;
};
