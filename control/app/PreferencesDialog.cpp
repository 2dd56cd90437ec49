/*
 * Builds the tabbed preferences dialog and handles the start-up state commands that sit in another
 * menu. The dialog hands the current switcher to its pages, has them start over on each showing,
 * and turns button ids into accept or reject. The commands are found by the action triggered and
 * run through an interface queried from the switcher; both references are held until the switcher
 * is replaced or the menu object goes.
 */
#include "PreferencesDialog.h"

#include "ButtonMappingPreferences.h"
#include "PreferencesPageGeneral.h"
#include "StyledWidgets.h"
#include "SwitcherDialog.h"
#include "SwitcherWindow.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherRootFeaturesAPI.h"

#include <QAction>
#include <QCoreApplication>
#include <QVBoxLayout>

PreferencesDialog::PreferencesDialog(SwitcherWindow* window) : TabbedDialog(window), m_window(window)
{
    setObjectName(QStringLiteral("preferencesDialog"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(616, 549);
    setWindowTitle(tr("Preferences", "preference dialog title"));
    // The id passed here comes back in buttonClicked: onButtonClicked() accepts on 0 and rejects
    // on 1.
    addButton(tr("Cancel", "Preferences dialog button"), 1);
    addButton(tr("OK", "Preferences dialog button"), 0)->setDefault(true);
    connect(this, &SwitcherDialog::buttonClicked, this, &PreferencesDialog::onButtonClicked);
    addPage(tr("General", "preferences dialog tab"), new PreferencesPageGeneral(window, this));
    m_mappingTab = addPage(tr("Mapping", "preferences dialog tab"), new PreferencesPageMapping(this));
}

void PreferencesDialog::setSwitcher(IVynSwitcher* switcher)
{
    for (TabbedDialogPage* page : pages())
        page->setSwitcher(switcher);
    // Losing the switcher closes an open dialog as Cancel would, after the pages have been told of
    // it.
    if (!switcher && isVisible())
        reject();
    setTabEnabled(m_mappingTab, switcher != nullptr);
}

void PreferencesDialog::onButtonClicked(int id)
{
    if (id == 0)
        accept();
    else if (id == 1)
        reject();
}

void PreferencesDialog::showEvent(QShowEvent* event)
{
    TabbedDialog::showEvent(event);
    // The pages outlive a showing, so each starts over here instead of displaying what was left in
    // it last time.
    for (TabbedDialogPage* page : pages())
        page->resetChanges();
}

PreferencesPageMapping::PreferencesPageMapping(QWidget* parent) : TabbedDialogPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(15);
    m_mapping = new ButtonMappingPreferences(this);
    layout->addWidget(m_mapping);
}

void PreferencesPageMapping::setSwitcher(IVynSwitcher* switcher) { m_mapping->setSwitcher(switcher); }

void PreferencesPageMapping::cancelChanges() { m_mapping->restoreSettings(); }

void PreferencesPageMapping::resetChanges()
{
    m_mapping->recordSettings();
    m_mapping->refreshContents();
}

PresetsMenu::PresetsMenu(QMenu* menu) : QMenu(nullptr)
{
    // The signal comes from the caller's menu, so it also fires for actions that are not ours;
    // actionTriggered() passes over those.
    connect(menu, &QMenu::triggered, this, &PresetsMenu::actionTriggered);
    const struct {
        const char* text;
        uint32_t operation;
    } table[] = {{QT_TRANSLATE_NOOP("PresetCommandDesc", "Save Startup State"), 0},
                 {QT_TRANSLATE_NOOP("PresetCommandDesc", "Clear Startup State"), 1}};
    for (const auto& row : table) {
        auto* item = new PresetsMenuItem{
            new QAction(QCoreApplication::translate("PresetCommandDesc", row.text), this),
            kVynSaveRecallStartupState, row.operation};
        menu->addAction(item->action);
        m_items.append(item);
    }
}

PresetsMenu::~PresetsMenu()
{
    if (m_saveRecall)
        m_saveRecall->Release();
    if (m_switcher)
        m_switcher->Release();
    // addAction() does not make the menu an owner, so the actions are deleted here; deleting one
    // also takes it out of the menu.
    for (PresetsMenuItem* item : m_items) {
        delete item->action;
        delete item;
    }
}

void PresetsMenu::setSwitcher(IVynSwitcher* switcher)
{
    if (m_saveRecall)
        m_saveRecall->Release();
    if (m_switcher)
        m_switcher->Release();
    m_saveRecall = nullptr;
    m_switcher = nullptr;
    for (PresetsMenuItem* item : m_items)
        item->action->setEnabled(switcher != nullptr);
    if (!switcher)
        return;
    m_switcher = switcher;
    // This reference is our own, while QueryInterface() hands back one that is already counted;
    // each is released once.
    m_switcher->AddRef();
    IVynSwitcherSaveRecall* saveRecall = nullptr;
    if (switcher->QueryInterface(IID_IVynSwitcherSaveRecall, reinterpret_cast<LPVOID*>(&saveRecall)) == S_OK)
        m_saveRecall = saveRecall;
}

void PresetsMenu::actionTriggered(QAction* action)
{
    if (!m_saveRecall)
        return;
    for (PresetsMenuItem* item : m_items) {
        if (item->action != action)
            continue;
        if (item->operation == 1)
            m_saveRecall->Clear(item->stateKind);
        else
            m_saveRecall->Save(item->stateKind);
    }
}
