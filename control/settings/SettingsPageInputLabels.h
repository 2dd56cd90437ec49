// The Labels tab of the settings dialog: one row per source of the switcher, sorted into the
// Input, Output and Media sub-tabs, 24 rows to a page with a pager past that. Edits are held in the
// rows until the dialog's Save (applyChanges) and thrown away by Cancel; Reset brings the current
// sub-tab's names back to the factory defaults once its popup is accepted. Below the rows the
// page says, row by row, what the fields refused and which edits the switcher cannot hold; Save
// sends nothing for those rows.
#pragma once

#include "SwitcherDialog.h"

#include <QList>

class AsciiValidator;
class IVynSwitcherInput;
class QGridLayout;
class QLabel;
class QStackedWidget;
class SettingsInputWidget;
class StretchPixmapButtonGroup;
class StyledLabel;
class SwitcherPager;

class SettingsPageInputLabels : public TabbedDialogPage {
    Q_OBJECT
public:
    enum Tab { InputTab = 0, OutputTab = 1, MediaTab = 2, TabCount = 3 };
    static constexpr int kRowsPerPage = 24;

    explicit SettingsPageInputLabels(QWidget* parent);
    ~SettingsPageInputLabels() override;

    void setSwitcher(IVynSwitcher* switcher) override;
    void applyChanges() override;
    void cancelChanges() override;
    void resetChanges() override;

    // True when every row of the current sub-tab holds the default names (also with none).
    bool hasDefaultLabelsOnCurrentTab() const;
    // The sub-tab of a source by its port type, -1 for none.
    static int getTabIndex(IVynSwitcherInput* input);

    // The rows Save sends nothing for, with their reasons, as the page shows them.
    QStringList refusals() const;

    int currentTab() const;
    void setCurrentTab(int tab);
    const QList<SettingsInputWidget*>& rows(int tab) const { return m_rows[tab]; }
    SwitcherPager* pager(int tab) const { return m_pagers[tab]; }
    QStackedWidget* rowPages(int tab) const { return m_inner[tab]; }
    StretchPixmapButtonGroup* tabButtons() const { return m_tabButtons; }

public slots:
    void onTabChanged(int index);
    void hasDefaultLabels();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void freeResources();
    QGridLayout* createLayout(QWidget* page, int tab);
    void populateLayout(QGridLayout* grid, QList<IVynSwitcherInput*>& sources, int tab, int pageIndex);
    void doLayout();
    void scheduleLayout(); // doLayout once the page shown has its geometry
    void updateMessage();
    // One line per reason a row gives, naming its sub-tab and number.
    QStringList rowLines(QStringList (SettingsInputWidget::*reasons)() const) const;

    AsciiValidator* m_shortNameValidator; // shared by every row
    unsigned m_generation = 0;            // counts switcher hand-overs
    QList<SettingsInputWidget*> m_rows[TabCount];
    StretchPixmapButtonGroup* m_tabButtons;
    QStackedWidget* m_outer;
    QStackedWidget* m_inner[TabCount];
    SwitcherPager* m_pagers[TabCount];
    QList<QGridLayout*> m_grids;
    QList<QLabel*> m_nameHeaders; // of the Input sub-tab, placed by doLayout
    StyledLabel* m_message;
};
