/*
 * Builds the settings tabs and the button bar, and passes button clicks, tab changes and a new
 * switcher on to the pages. The tab indexes saved while the pages are added steer the rest: which
 * buttons a tab shows, which tab a refused Save brings up and which tabs a switcher hides. Two
 * tabs are titled Audio, and setSwitcher shows the one that fits the switcher's mixer.
 * onTabChanged keeps m_audioTabCurrent, which lets setSwitcher carry the user from one audio tab
 * to the other.
 */
#include "SettingsDialog.h"

#include "SettingsPageAudio.h"
#include "SettingsPageGeneral.h"
#include "SettingsPageInputLabels.h"
#include "SettingsPageMultiView.h"
#include "SettingsPageQuadrels.h"
#include "SettingsPageRemote.h"
#include "SettingsPageVeltrixAudio.h"
#include "StyledWidgets.h"
#include "SwitcherCapabilities.h"
#include "Tabs.h"
#include "VynSwitcherAPI.h"

#include <QAbstractButton>

SettingsDialog::SettingsDialog(QWidget* parent) : TabbedDialog(parent)
{
    setObjectName(QStringLiteral("settingsDialog"));
    setFixedSize(725, 710);
    setWindowTitle(tr("Settings", "settings dialog title"));
    addButton(tr("Reset", "Settings dialog button"), ResetButton);
    addButton(tr("Done", "close dialog button"), DoneButton);
    addButton(tr("Save", "save and close dialog button"), SaveButton);
    connect(this, &SwitcherDialog::buttonClicked, this, &SettingsDialog::onButtonClicked);
    connect(this, &TabbedDialog::tabChanged, this, &SettingsDialog::onTabChanged);

    addPage(tr("General", "general audio/video settings page"), new SettingsPageGeneral(this));
    m_audioTab = addPage(tr("Audio", "audio settings page"), new SettingsPageAudio(this));
    m_veltrixAudioTab = addPage(tr("Audio", "veltrix audio settings page"), new SettingsPageVeltrixAudio(this));
    m_multiViewTab = addPage(tr("Multi View", "multi view settings page"), new SettingsPageMultiView(this));
    m_labelsPage = new SettingsPageInputLabels(this);
    m_labelsTab = addPage(tr("Labels", "Labels settings page"), m_labelsPage);
    // Reset shows on the Labels tab only, so this is the one page whose enableResetButton signal
    // is followed.
    connect(m_labelsPage, &TabbedDialogPage::enableResetButton, this, &SettingsDialog::onEnableResetButton);
    m_quadrelPage = new SettingsPageQuadrels(this);
    m_quadrelTab = addPage(tr("Quadrel", "quadrel settings page"), m_quadrelPage);
    addPage(tr("Remote", "remote settings page"), new SettingsPageRemote(this));
    // Adding the first page activated it before the tab handler could see the buttons' texts.
    onTabChanged(tabBar()->currentIndex());
}

// The cast relies on the bar's buttons being StyledPushButtons; an id with no button gives null.
StyledPushButton* SettingsDialog::button(int id) const
{
    return static_cast<StyledPushButton*>(buttonGroup()->button(id));
}

void SettingsDialog::onButtonClicked(int id)
{
    switch (id) {
    case SaveButton: {
        // Values Save cannot send keep the dialog open on their reasons; the rest is sent.
        const bool labelsRefused = m_labelsPage && !m_labelsPage->refusals().isEmpty();
        const bool quadrelsRefused = m_quadrelPage && !m_quadrelPage->unsendable().isEmpty();
        // Both answers are taken before anything is applied. When both pages refuse, Labels is
        // brought up and the Quadrel cell is not pointed out.
        if (labelsRefused || quadrelsRefused) {
            for (TabbedDialogPage* page : pages()) {
                notePageCall(page, "apply");
                page->applyChanges();
            }
            activateTab(labelsRefused ? m_labelsTab : m_quadrelTab);
            if (!labelsRefused)
                m_quadrelPage->showFirstUnsendable();
            break;
        }
        accept();
        break;
    }
    case DoneButton:
        reject();
        break;
    case ResetButton:
        for (TabbedDialogPage* page : pages()) {
            notePageCall(page, "reset");
            page->resetChanges();
        }
        break;
    default:
        break;
    }
}

void SettingsDialog::onTabChanged(int index)
{
    setUpdatesEnabled(false);
    const bool heldBack = index == m_labelsTab || index == m_quadrelTab;
    if (QAbstractButton* save = buttonGroup()->button(SaveButton))
        save->setVisible(heldBack);
    if (QAbstractButton* done = buttonGroup()->button(DoneButton))
        done->setText(heldBack ? tr("Cancel", "cancel dialog button") : tr("Done", "close dialog button"));
    if (QAbstractButton* reset = buttonGroup()->button(ResetButton)) {
        reset->setVisible(index == m_labelsTab);
        // Labels already at their defaults leave nothing to reset, so the button starts out
        // disabled; enableResetButton changes it from then on.
        if (index == m_labelsTab && m_labelsPage)
            reset->setEnabled(!m_labelsPage->hasDefaultLabelsOnCurrentTab());
    }
    setUpdatesEnabled(true);
    doLayout();
    // With no current tab the index is -1, the same as an audio tab not yet added; the test
    // against 0 keeps that from counting as an audio tab.
    m_audioTabCurrent = index >= 0 && (index == m_audioTab || index == m_veltrixAudioTab);
}

void SettingsDialog::onEnableResetButton(bool enabled)
{
    if (QAbstractButton* reset = buttonGroup()->button(ResetButton))
        reset->setEnabled(enabled);
}

void SettingsDialog::setSwitcher(IVynSwitcher* switcher)
{
    if (switcher) {
        // Only the existence of the interface matters here, so the reference QueryInterface gives
        // is released at once.
        IVynSwitcherVeltrixAudioMixer* mixer = nullptr;
        const bool veltrix = switcher->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer,
                                                      reinterpret_cast<LPVOID*>(&mixer)) == S_OK &&
                             mixer;
        if (mixer)
            mixer->Release();
        // Read first: the visibility changes below can move the current tab, and onTabChanged
        // would then overwrite the flag.
        const bool audioWasCurrent = m_audioTabCurrent;
        // Show the new audio tab before hiding the other, so a hidden current tab never falls
        // onto a tab that is hidden as well.
        setTabVisible(veltrix ? m_veltrixAudioTab : m_audioTab, true);
        setTabVisible(veltrix ? m_audioTab : m_veltrixAudioTab, false);
        if (audioWasCurrent)
            activateTab(veltrix ? m_veltrixAudioTab : m_audioTab);
        setTabVisible(m_multiViewTab, SwitcherCapabilities::HasMultiView(switcher));
        // The tab bar steps to the previous enabled tab, which may itself be hidden.
        int current = tabBar()->currentIndex();
        // With General at 0, the Audio tabs at 1 and 2 and Multi View at 3: when a current Multi
        // View is hidden the bar falls back to 2, and if that is hidden too the loop goes on to 1.
        while (current > 0 && tabBar()->tab(current) && tabBar()->tab(current)->isHidden())
            --current;
        if (current != tabBar()->currentIndex())
            activateTab(current);
    }
    for (TabbedDialogPage* page : pages()) {
        notePageCall(page, "switcher", switcher);
        page->setSwitcher(switcher);
    }
    // Comes after the loop, so the pages have been told that the switcher is gone before the
    // dialog closes.
    if (!switcher && isVisible())
        reject();
}

void SettingsDialog::showEvent(QShowEvent* event)
{
    TabbedDialog::showEvent(event);
    // Focus goes to the dialog itself rather than to a control on the page.
    setFocus();
}
