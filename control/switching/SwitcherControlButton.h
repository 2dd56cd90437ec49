// The lit square button of the switching page, drawn by an 80 x 80 overlay beside it so its glow
// may spill over its neighbours; the coloured caption above button groups; the rounded panel
// behind a group of buttons.
#pragma once

#include "SwitcherPixmap.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPen>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>

class SwitcherControlButtonOverlay;
class TimerFlipFlop;

class SwitcherControlButton : public QPushButton {
    Q_OBJECT
public:
    enum Color { Clear = 0, Red = 1, Green = 2, Yellow = 3, Off = 4 };
    Q_ENUM(Color)

    // The one flasher of the program; the main window creates it before any button.
    static TimerFlipFlop* s_flasher;

    SwitcherControlButton(const QString& text, QWidget* parent);
    ~SwitcherControlButton() override;

    // The caption as plain text: an '&' is drawn as is and never becomes a mnemonic.
    void setText(const QString& text);
    QString text() const { return m_text; }

    void setDoubleClickEnabled(bool enabled) { m_doubleClickEnabled = enabled; }
    bool doubleClickEnabled() const { return m_doubleClickEnabled; }

    void drawOnto(QPaintDevice* device) const;
    void reparentOverlay();

    // Read-only views of the look.
    Color requestedColour() const { return m_colour; }
    int shownColour() const { return m_shown; }
    bool isFlashing() const { return m_flashing; }
    bool isPhantom() const { return m_phantom; }
    bool hasIndicator() const { return m_indicator; }
    const SwitcherPixmap& currentPixmap() const { return m_pixmap; }
    SwitcherControlButtonOverlay* overlay() const { return m_overlay; }

public slots:
    void setStyle(SwitcherControlButton::Color color, bool flashing);
    void setStyle(SwitcherControlButton::Color color) { setStyle(color, false); }
    void setClear() { setStyle(Clear, false); }
    void setRed(bool flashing = false) { setStyle(Red, flashing); }
    void setGreen(bool flashing = false) { setStyle(Green, flashing); }
    void setPhantom(bool hidden);
    void setIndicator(bool on);

signals:
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private slots:
    void flash(bool on);
    void onPressed();
    void onReleased();

private:
    // Draws `shown` (pushed or not) and records it as the colour shown.
    void showLook(int shown, bool pushed);
    void repaintOverlay();

    QPointer<SwitcherControlButtonOverlay> m_overlay;
    Color m_colour = Clear;
    int m_shown = 5;
    bool m_flashing = false;
    bool m_phase = true;
    bool m_indicator = false;
    bool m_phantom = false;
    SwitcherPixmap m_pixmap;
    SwitcherPixmap m_indicatorPixmap;
    bool m_doubleClickEnabled = false;
    QString m_text;
};

// One of the ten shared looks; a colour below Clear counts as Clear, above Off as Off.
const SwitcherPixmap& PixmapForColour(SwitcherControlButton::Color colour, bool pushed);

class SwitcherControlButtonOverlay : public QWidget {
    Q_OBJECT
public:
    explicit SwitcherControlButtonOverlay(SwitcherControlButton* button);
    void updatePosition();
    SwitcherControlButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<SwitcherControlButton> m_button;
};

class SwitcherControlLabel : public QLabel {
    Q_OBJECT
public:
    SwitcherControlLabel(const QString& text, QWidget* parent, QColor colour);
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

class SwitcherControlBorder : public QObject {
    Q_OBJECT
public:
    SwitcherControlBorder(QWidget* host, QObject* parent);
    void addWidget(QWidget* widget);
    void drawOnto(QPaintDevice* device);
    void updateLayout();
    QRect rect() const { return m_rect; }
    bool isDirty() const { return m_dirty; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_host;
    QPen m_pen;
    QRect m_rect;
    bool m_dirty = false;
    QList<QPointer<QWidget>> m_widgets;
};
