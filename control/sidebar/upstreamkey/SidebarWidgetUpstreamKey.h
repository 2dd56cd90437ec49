// The upstream key palette's contents: four key-type tabs over a stack of pages (luma, chroma,
// pattern, DVE), bound to the model of the selected mix-effect block. The tab and page follow the
// keyer's reported type; a click on a tab only asks for the new type.
#pragma once

#include "SidebarButtons.h"
#include "SidebarWidgetBase.h"
#include "SidebarWidgetUpstreamFlyKey.h"
#include "VynSwitcherTypes.h"

#include <QList>
#include <QWidget>

class QLabel;
class ResizableStackedWidget;
class SidebarFragmentKeySources;
class SidebarFragmentKeying;
class SidebarFragmentLabelSliderSpinBox;
class SidebarFragmentLabelXYSpinBox;
class SidebarFragmentMask;
class SidebarModelUpstreamKey;
class SidebarWidgetBorder;
class SidebarWidgetCheckBox;
class SidebarWidgetComboBox;
class SidebarWidgetPropertyCheckBox;
class SidebarWidgetTabButtons;

// Base of the four pages. Each keeps the connections it made; disconnectFromModel breaks them.
class SidebarWidgetUpstreamKeyWidget : public QWidget {
    Q_OBJECT
public:
    explicit SidebarWidgetUpstreamKeyWidget(QWidget* parent = nullptr);

    virtual void disconnectFromModel(SidebarModelUpstreamKey* model) = 0;
    virtual void connectToModel(SidebarModelUpstreamKey* model) = 0;

protected:
    SidebarConnections m_connections;
};

// The settings icon of a page with its reset menu; item ids are ResetAction bits.
class UpstreamKeyMenuButton : public SidebarWidgetMenuButton {
    Q_OBJECT
public:
    enum MenuType { Luma = 0, Chroma = 1, Pattern = 2, DVE = 3 };

    UpstreamKeyMenuButton(MenuType type, QWidget* parent = nullptr);

    void connectToModel(SidebarModelUpstreamKey* model);
    void disconnectFromModel(SidebarModelUpstreamKey* model);

    // The ids of the menu's items in order, 0 for a separator (for checks).
    QList<int> itemIds() const;
    bool isItemEnabled(int itemId) const;

private:
    MenuType m_type;
    QMetaObject::Connection m_connection;
};

// The pattern key's grid of eighteen pattern buttons, six to a row in image order.
class SidebarWidgetPatternButtons : public SidebarWidgetButtonGrid {
    Q_OBJECT
public:
    static constexpr int kInfButtonInfoCount = 18;
    // {pattern code, grid row, grid column, enable flags: 1 symmetry, 2 h-position, 4 v-position}
    static const uint32_t kInfButtonInfo[kInfButtonInfoCount][4];

    explicit SidebarWidgetPatternButtons(QWidget* parent = nullptr);

signals:
    void userChangedPattern(VynSwitcherPatternStyle pattern);
    void enableSymmetryChanged(bool enabled);
    void enablePositionChanged(bool xEnabled, bool yEnabled);

public slots:
    void setPattern(VynSwitcherPatternStyle pattern);

private slots:
    void onButtonClicked(int index);
};

class SidebarWidgetUpstreamLumaKey : public SidebarWidgetUpstreamKeyWidget {
    Q_OBJECT
public:
    explicit SidebarWidgetUpstreamLumaKey(QWidget* parent = nullptr);

    void disconnectFromModel(SidebarModelUpstreamKey* model) override;
    void connectToModel(SidebarModelUpstreamKey* model) override;

    UpstreamKeyMenuButton* menuButton() const { return m_menu; }
    SidebarFragmentKeySources* keySources() const { return m_keySources; }
    SidebarWidgetPropertyCheckBox* maskCheck() const { return m_maskCheck; }
    SidebarFragmentMask* mask() const { return m_mask; }
    SidebarWidgetPropertyCheckBox* preMultipliedCheck() const { return m_preMultiplied; }
    SidebarFragmentKeying* keying() const { return m_keying; }
    SidebarWidgetUpstreamFlyKey* flyKey() const { return m_flyKey; }

private:
    UpstreamKeyMenuButton* m_menu;
    SidebarFragmentKeySources* m_keySources;
    SidebarWidgetPropertyCheckBox* m_maskCheck;
    SidebarFragmentMask* m_mask;
    SidebarWidgetPropertyCheckBox* m_preMultiplied;
    SidebarFragmentKeying* m_keying;
    SidebarWidgetUpstreamFlyKey* m_flyKey;
};

class SidebarWidgetUpstreamPatternKey : public SidebarWidgetUpstreamKeyWidget {
    Q_OBJECT
public:
    explicit SidebarWidgetUpstreamPatternKey(QWidget* parent = nullptr);

    void disconnectFromModel(SidebarModelUpstreamKey* model) override;
    void connectToModel(SidebarModelUpstreamKey* model) override;

    UpstreamKeyMenuButton* menuButton() const { return m_menu; }
    SidebarWidgetComboBox* fillCombo() const { return m_fill; }
    SidebarWidgetPatternButtons* patterns() const { return m_patterns; }
    SidebarWidgetCheckBox* invertCheck() const { return m_invert; }
    SidebarFragmentLabelSliderSpinBox* size() const { return m_size; }
    SidebarFragmentLabelSliderSpinBox* symmetry() const { return m_symmetry; }
    SidebarFragmentLabelSliderSpinBox* softness() const { return m_softness; }
    SidebarFragmentLabelXYSpinBox* position() const { return m_position; }
    SidebarWidgetPropertyCheckBox* maskCheck() const { return m_maskCheck; }
    SidebarFragmentMask* mask() const { return m_mask; }
    SidebarWidgetUpstreamFlyKey* flyKey() const { return m_flyKey; }

private:
    UpstreamKeyMenuButton* m_menu;
    SidebarWidgetComboBox* m_fill;
    SidebarWidgetPatternButtons* m_patterns;
    SidebarWidgetCheckBox* m_invert;
    SidebarFragmentLabelSliderSpinBox* m_size;
    SidebarFragmentLabelSliderSpinBox* m_symmetry;
    SidebarFragmentLabelSliderSpinBox* m_softness;
    SidebarFragmentLabelXYSpinBox* m_position;
    SidebarWidgetPropertyCheckBox* m_maskCheck;
    SidebarFragmentMask* m_mask;
    SidebarWidgetUpstreamFlyKey* m_flyKey;
};

class SidebarWidgetUpstreamKey : public SidebarWidgetSwitchingModel {
    Q_OBJECT
public:
    explicit SidebarWidgetUpstreamKey(QWidget* parent = nullptr);

    void disconnectFromModel(QObject* model) override;
    void connectToModel(QObject* model) override;

    SidebarWidgetTabButtons* tabs() const { return m_tabs; }
    ResizableStackedWidget* stack() const { return m_stack; }
    // Luma, chroma, pattern, DVE.
    const QList<SidebarWidgetUpstreamKeyWidget*>& pages() const { return m_pages; }
    // The line shown in place of the tabs and pages while the followed block lacks this key.
    QLabel* missingNote() const { return m_missingNote; }

    // The key-type code of a tab (0 for an index outside 0..3), and the tab of a code (-1 if none).
    static uint32_t keyTypeOfTab(int index);
    static int tabOfKeyType(uint32_t type);

signals:
    void userChangedKeyType(VynSwitcherKeyType type);

protected:
    void showMissingBlock(int block) override;

private slots:
    void onKeyTypeChanged(VynSwitcherKeyType type);
    void userChangedTab(int tabIndex);

private:
    SidebarConnections m_connections;
    SidebarWidgetBorder* m_border;
    ResizableStackedWidget* m_stack;
    SidebarWidgetTabButtons* m_tabs;
    QList<SidebarWidgetUpstreamKeyWidget*> m_pages;
    QLabel* m_missingNote;
};

// Shared page pieces.
namespace UpstreamKeyPage {
// "Settings" with the menu button at the right, in a row with margins (0, 0, 0, 10).
QLayout* settingsRow(QWidget* page, UpstreamKeyMenuButton* menu);
// A one-pixel separator line in the palette's separator colour.
QWidget* separator(QWidget* page);
// The mask check box and fragment bound to the keyer's own mask.
void bindKeyerMask(SidebarConnections& c, SidebarModelUpstreamKey* model, SidebarWidgetPropertyCheckBox* check,
                   SidebarFragmentMask* mask);
// A combo box that shows the switcher's choice only: reports select silently, and the operator's
// choice becomes a request while the box goes back to the reported entry.
void showReportedIndex(SidebarWidgetComboBox* combo, int index);
// Puts the box back on the last reported entry (after the operator picked another).
void restoreReportedIndex(SidebarWidgetComboBox* combo);
// The fill source list bound to a combo box.
void bindFillCombo(SidebarConnections& c, SidebarModelUpstreamKey* model, SidebarWidgetComboBox* combo);
// The size link through a fly key section.
void bindSizeLink(SidebarConnections& c, SidebarModelUpstreamKey* model, SidebarWidgetUpstreamFlyKey* fly);
} // namespace UpstreamKeyPage
