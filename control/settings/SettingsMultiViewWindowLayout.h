// The window grid of one multiview on the Multi View tab: one cell per window, arranged as the
// multiview's layout divides its screen. A cell offers the window's source (a menu of inputs, or
// a title on models whose windows are fixed), its audio-meter toggle and its safe-area toggle; a
// button between the two large windows swaps programme and preview. Every change is sent at once
// through the multiview interface; toggles, menus and names change only when the switcher
// reports ("MvPr", "MvIn", "VuMC", "SaMw" through APIMultiViewCallback).
//
// Cells in list order: the preview cell (window 0), the programme cell (window 1), then sixteen
// input cells for windows 0 to 15. Ten-window multiviews accept only layouts 12, 3, 10 and 5;
// quadrant multiviews any layout 0 to 15. The page owns the grid; the grid owns its wrappers.
// While the switcher holds programme and preview swapped, the preview cell carries the name of
// window 1's source (programme) and the meter, the programme cell window 0's and the marker,
// from the first report on as after a swap. A large cell shows the meter toggle while it shows
// programme and its window's input supports a meter, the safe-area toggle while it shows preview
// and its window's input supports the marker, whatever order the reports come in.
#pragma once

#include "APIInput.h"
#include "APISwitcher.h"
#include "APIVideoObjects.h"
#include "COMPtr.h"
#include "SwitcherPixmap.h"

#include <QList>
#include <QMetaObject>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class QGridLayout;
class SidebarWidgetPixmapButton;
class StyledLabel;
class SwitcherInputComboBox;

// The status sources of a multiview (record, stream and audio status): only small windows show them.
constexpr VynSwitcherInputId kMultiViewRecordingStatus = 9101;
constexpr VynSwitcherInputId kMultiViewStreamingStatus = 9102;
constexpr VynSwitcherInputId kMultiViewAudioStatus = 9103;

class LayoutCell : public QWidget {
    Q_OBJECT
public:
    LayoutCell(int window, QWidget* parent);

    int window() const { return m_window; }
    bool isShownInLayout() const { return m_shownInLayout; }
    void setShownInLayout(bool shown) { m_shownInLayout = shown; }
    SidebarWidgetPixmapButton* vuMeterToggle() const { return m_vuMeter; }
    SidebarWidgetPixmapButton* safeAreaToggle() const { return m_safeArea; }

signals:
    void vuMeterEnabledChanged(int window, bool enabled);
    void safeAreaEnabledChanged(int window, bool enabled);

public slots:
    void onVuMeterEnabledChanged();
    void onSafeAreaEnabledChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

    int m_window;
    QPoint m_picturePosition;
    SwitcherPixmap m_picture; // null: none
    SidebarWidgetPixmapButton* m_vuMeter;
    SidebarWidgetPixmapButton* m_safeArea;
    bool m_shownInLayout = false;
};

// One of the two large windows: a screen picture and the name of the input it shows.
class PrevProgLayoutCell : public LayoutCell {
    Q_OBJECT
public:
    PrevProgLayoutCell(int window, const QString& text, QWidget* parent);
    const QString& text() const { return m_text; }

public slots:
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_text;
};

// A small (or, on quadrant multiviews, undivided) window with its source menu, or its title when
// the source is fixed.
class InputLayoutCell : public LayoutCell {
    Q_OBJECT
public:
    InputLayoutCell(int window, QWidget* parent);

    SwitcherInputComboBox* menu() const { return m_menu; }
    StyledLabel* titleLabel() const { return m_title; }
    // Follows the long name of `input` in the title; null forgets the fixed source.
    void setFixedInput(IVynSwitcherInput* input);
    void setHasFixedTitle(bool fixed);

public slots:
    void setFixedTitle(const QString& title);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SwitcherInputComboBox* m_menu;
    StyledLabel* m_title;
    QSharedPointer<APIInput> m_fixedInput;
};

class SwapButton : public QWidget {
    Q_OBJECT
public:
    explicit SwapButton(QWidget* parent);
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);
    SidebarWidgetPixmapButton* button() const { return m_button; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_margin = 5;
    Qt::Orientation m_orientation = Qt::Vertical;
    SidebarWidgetPixmapButton* m_button;
};

class SettingsMultiViewWindowLayout : public QWidget {
    Q_OBJECT
public:
    explicit SettingsMultiViewWindowLayout(QWidget* parent);
    ~SettingsMultiViewWindowLayout() override;

    void setInterface(IVynSwitcher* switcher, IVynSwitcherMultiView* multiView);

    bool getVuMeterAllEnabledStatus() const;
    void setAllVuMetersEnabled(bool enabled);
    void checkAllVuMeterEnabledStatus();

    // The cells, for the program's tests: 0 preview, 1 programme, 2 + w the input cell of window w.
    const QList<LayoutCell*>& cells() const { return m_cells; }
    PrevProgLayoutCell* previewCell() const;
    PrevProgLayoutCell* programCell() const;
    InputLayoutCell* inputCell(int window) const;
    SwapButton* swapButton() const { return m_swap; }

signals:
    void vuMeterAllEnabledChanged();

public slots:
    void onLayoutChanged(VynSwitcherMultiViewLayout layout);
    void onWindowChanged(uint32_t window, VynSwitcherInputId inputId);
    void onCurrentInputSupportsVuMeterChanged(uint32_t window, bool supported);
    void onVuMeterEnabledChanged(uint32_t window, bool enabled);
    void onCurrentInputSupportsSafeAreaChanged(uint32_t window, bool supported);
    void onSafeAreaEnabledChanged(uint32_t window, bool enabled);
    void onProgramPreviewSwappedChanged(bool swapped);

    void setWindowInput(int window, VynSwitcherInputId inputId);
    void setVuMeterEnabled(int window, bool enabled);
    void setSafeAreaEnabled(int window, bool enabled);
    void onProgPrevSwappedButtonClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Placement {
        bool placed = false;
        int column = 0, row = 0, columnSpan = 1, rowSpan = 1;
    };
    // False for a layout a ten-window multiview does not know.
    bool placements(VynSwitcherMultiViewLayout layout, QList<Placement>& out) const;
    void refillMenu(int window, bool large);
    bool multiViewFlag(HRESULT (IVynSwitcherMultiView::*query)(bool*)) const;
    void connectProgPrevInputCallbacks();
    void reconnectProgPrevNames(bool swapped);
    // The large cells' toggles from the swap, the capabilities and windows 0 and 1's support.
    void showLargeCellToggles();
    void layoutSwapButton();

    APISwitcher m_switcher;
    COMPtr<IVynSwitcherMultiView> m_multiView;
    QSharedPointer<APIMultiViewCallback> m_callback;
    QSharedPointer<APIInputCallback> m_firstLargeInput;
    QSharedPointer<APIInputCallback> m_secondLargeInput;
    bool m_quadrants = false;
    bool m_swapped = false;
    bool m_allVuMetersOn = false;
    bool m_largeVuMeterSupported[2] = {false, false};   // by window, as last reported
    bool m_largeSafeAreaSupported[2] = {false, false};
    QList<LayoutCell*> m_cells;
    QList<SwitcherInputComboBox*> m_menus; // by window
    QList<QMetaObject::Connection> m_nameConnections;
    QGridLayout* m_grid;
    SwapButton* m_swap;
};
