// Palette buttons: pixmap button with text, button grid, menu button, colour swatch and tab bar.
#pragma once

#include "PopupMenus.h"
#include "SidebarControls.h"
#include "SwitcherPixmap.h"

#include <QColor>
#include <QGridLayout>
#include <QLinearGradient>
#include <QList>
#include <QMetaType>
#include <QPushButton>
#include <QRect>
#include <QWidget>

class SidebarWidgetPixmapButtonWithText : public SidebarWidgetPixmapButton {
    Q_OBJECT
public:
    explicit SidebarWidgetPixmapButtonWithText(QWidget* parent = nullptr);
    SidebarWidgetPixmapButtonWithText(const QString& text, QWidget* parent = nullptr);

    // The colour the text is drawn in now.
    QColor currentTextColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void initPalette();
};

class SidebarWidgetButtonGrid : public QWidget {
    Q_OBJECT
public:
    struct ButtonInfo {
        SwitcherPixmap checked;
        SwitcherPixmap normal;
        SwitcherPixmap hover;
        SwitcherPixmap pressed;
        SwitcherPixmap disabled;
        int row;
        int column;
        int rowSpan;
        int columnSpan;
    };

    explicit SidebarWidgetButtonGrid(QWidget* parent = nullptr);

    // Replaces every button; positions in the list are the indices buttonClicked reports.
    void setup(const QList<ButtonInfo>& buttons);
    void setChecked(int index, bool checked);
    void getPosition(int index, int* row, int* column) const;
    // The button at that index, or null.
    SidebarWidgetPixmapButton* button(int index) const;
    int count() const { return m_layout->count(); }

signals:
    void buttonClicked(int index);

protected slots:
    void onButtonClicked();

private:
    QGridLayout* m_layout;
};

Q_DECLARE_METATYPE(SidebarWidgetButtonGrid::ButtonInfo)

// A small icon button that pops up a styled menu right-aligned with it, two pixels below.
class SidebarWidgetMenuButton : public QWidget, public ComboBoxPopupPositioner {
    Q_OBJECT
public:
    explicit SidebarWidgetMenuButton(QWidget* parent = nullptr);

    void addItem(const QString& text, int itemId, bool enabled = true);
    void addSeparator();
    void setItemEnabledById(int itemId, bool enabled);

    QPoint popupGlobalPosition(int popupWidth) override;

    QPushButton* iconButton() const { return m_button; }
    ComboBoxPopupMenu* menu() const { return m_menu; }

signals:
    void itemClicked(int itemId);

public slots:
    void clicked(bool checked);
    void hideResetMenu();

private:
    ComboBoxPopupMenu* m_menu;
    QPushButton* m_button;
};

// A colour swatch; with pickOnClick a click opens the colour dialog.
class SidebarWidgetColourButton : public QPushButton {
    Q_OBJECT
public:
    SidebarWidgetColourButton(QWidget* parent = nullptr, bool pickOnClick = true);

    QColor colour() const { return m_colour; }
    bool isHovered() const { return m_hovered; }

signals:
    // Only after the operator accepts the colour dialog with a colour other than the one it opened
    // on; hue, saturation and lightness in 0..1. A part the dialog left as it was comes as it was
    // set, not as the dialog's 8-bit colour reads it back.
    void colourChanged(double hue, double sat, double luma);

public slots:
    void setColour(double hue, double sat, double luma);
    void setColourYCbCr(double y, double cb, double cr);
    void pickColour();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour = QColor(255, 255, 255);
    double m_hsl[3] = {0, 0, 1}; // as last set
    bool m_hovered = false;
};

// A row of joined text tabs. The operator's choice is reported; the owner sets the current tab.
class SidebarWidgetTabButtons : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        bool enabled = true;
        QString text;
        QWidget* widget = nullptr;
        QRect hitRect;
    };

    explicit SidebarWidgetTabButtons(QWidget* parent = nullptr);

    void addTab(const QString& text, QWidget* widget = nullptr);
    int currentTab() const { return m_current; }
    int hoveredTab() const { return m_hovered; }
    int count() const { return m_tabs.size(); }
    const Tab& tab(int index) const { return m_tabs.at(index); }
    using QWidget::setEnabled;
    void setEnabled(int index, bool enabled);
    void updateGradients();
    // Lays the hit rectangles out for the current size.
    void layoutTabs();

signals:
    void currentChanged(int index);

public slots:
    void setCurrent(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int tabAt(const QPoint& pos) const;

    QList<Tab> m_tabs;
    int m_current = 0;
    int m_hovered = -1;
    QLinearGradient m_normalGradient;
    QLinearGradient m_hoverGradient;
};
