/*
 * Lays out the General tab and holds its edits. Bus mode and MIDI go from the controls into
 * pending members and reach Settings in applyChanges(); resetChanges() reloads them from there and
 * setSwitcher() puts them back into the controls. The language takes another path: a choice asks
 * at once through a popup, then either stores the code and ends the event loop for a restart or
 * puts the old entry back.
 */
#include "PreferencesPageGeneral.h"

#include "ColourPalette.h"
#include "Languages.h"
#include "LineWidgets.h"
#include "PopupDialog.h"
#include "Settings.h"
#include "StyledWidgets.h"
#include "SwitcherComboBox.h"
#include "SwitcherWindow.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QPointer>
#include <QSignalBlocker>

PreferencesPageGeneral::PreferencesPageGeneral(SwitcherWindow* window, QWidget* parent)
    : TabbedDialogPage(parent), m_window(window)
{
    setObjectName(QStringLiteral("generalPreferencesPage"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 187);
    // A label is placed without moving row on, so that the control beside it shares its row;
    // placing the control then steps it.
    int row = 0;
    auto label = [this](const QString& text) {
        auto* l = new StyledLabel(text, this);
        l->setFixedHeight(22);
        return l;
    };

    grid->addWidget(createTitleLabel(tr("Transition Control", "preferences dialog"), this), row++, 0, 1, 2);
    grid->addWidget(label(tr("Transitions operate as:", "preferences dialog")), row, 0);
    m_programPreview = new StyledRadioButton(this);
    m_programPreview->setText(tr("Program/Preview", "preferences dialog"));
    m_programPreview->setFixedHeight(22);
    grid->addWidget(m_programPreview, row++, 1);
    m_abDirect = new StyledRadioButton(this);
    m_abDirect->setText(tr("A/B Direct", "preferences dialog"));
    m_abDirect->setFixedHeight(22);
    grid->addWidget(m_abDirect, row++, 1);
    grid->addWidget(new HLineWidget(ColourPalette::kOwlGrey, this), row++, 0, 1, 2);

    grid->addWidget(createTitleLabel(tr("Language", "preferences dialog"), this), row++, 0, 1, 2);
    grid->addWidget(label(tr("Software Control language:", "preferences dialog")), row, 0);
    m_language = new SwitcherComboBox(this);
    m_language->setMinimumWidth(150);
    // The language code becomes the item's data, which findData() and onLanguageChanged() use; the
    // other half is the text shown.
    for (const auto& entry : Languages::getAvailableLanguages())
        m_language->addItem(entry.second, entry.first);
    selectCurrentLanguage();
    grid->addWidget(m_language, row++, 1, Qt::AlignLeft);
    grid->addWidget(new HLineWidget(ColourPalette::kOwlGrey, this), row++, 0, 1, 2);

    grid->addWidget(createTitleLabel(tr("MIDI Control", "preferences dialog"), this), row++, 0, 1, 2);
    grid->addWidget(label(tr("Enable MIDI control:", "preferences dialog")), row, 0);
    m_midi = new StyledCheckBox(this);
    m_midi->setFixedHeight(25);
    grid->addWidget(m_midi, row++, 1);
    // The empty row below takes the spare height and keeps the rows above together at the top.
    grid->setRowStretch(row, 1);

    connect(m_language, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreferencesPageGeneral::onLanguageChanged);
    m_busGroup = new QButtonGroup(this);
    m_busGroup->addButton(m_programPreview);
    m_busGroup->addButton(m_abDirect);
    // buttonClicked comes from clicks and not from setChecked(), so refreshing the radio buttons
    // leaves the pending mode alone.
    connect(m_busGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this, &PreferencesPageGeneral::onBusModeChanged);
    connect(m_midi, &QAbstractButton::toggled, this, &PreferencesPageGeneral::onMidiControlEnabledChanged);
    setSwitcher(nullptr);
}

QAbstractButton* PreferencesPageGeneral::programPreviewButton() const { return m_programPreview; }
QAbstractButton* PreferencesPageGeneral::abDirectButton() const { return m_abDirect; }

void PreferencesPageGeneral::setSwitcher(IVynSwitcher*)
{
    (m_pendingABMode ? m_abDirect : m_programPreview)->setChecked(true);
    // toggled, unlike buttonClicked, also fires for setChecked(), hence the blocker.
    const QSignalBlocker blocker(m_midi);
    m_midi->setChecked(m_pendingMidi);
}

void PreferencesPageGeneral::onBusModeChanged(QAbstractButton* button) { m_pendingABMode = button == m_abDirect; }

void PreferencesPageGeneral::onMidiControlEnabledChanged(bool enabled) { m_pendingMidi = enabled; }

void PreferencesPageGeneral::applyChanges()
{
    Settings::getInstance()->setIsABMode(m_pendingABMode);
    Settings::getInstance()->setMidiEnabled(m_pendingMidi);
}

void PreferencesPageGeneral::resetChanges()
{
    m_pendingABMode = Settings::getInstance()->isABMode();
    m_pendingMidi = Settings::getInstance()->getMidiEnabled();
    // The switcher argument is ignored; the call only shows the two values just read.
    setSwitcher(nullptr);
}

bool PreferencesPageGeneral::isRecordActive() const { return m_window && m_window->isRecordActive(); }

void PreferencesPageGeneral::selectCurrentLanguage()
{
    // Without the blocker, putting the old entry back would raise the language popup again.
    const QSignalBlocker blocker(m_language);
    const int index = m_language->findData(Languages::getCurrentLanguage());
    m_language->setCurrentIndex(index >= 0 ? index : 0);
}

void PreferencesPageGeneral::onLanguageChanged(int index)
{
    if (sender() != m_language || index < 0)
        return;
    const QString code = m_language->itemData(index).toString();
    const bool recording = isRecordActive();
    // exec() runs an event loop in which this page can be destroyed; the pointer then turns null
    // and no member is touched afterwards.
    QPointer<PreferencesPageGeneral> self(this);
    PopupDialog* popup = PopupDialog::createDialog(
        recording ? PopupDialog::ChangeLanguageWhileRecording : PopupDialog::ChangeLanguage, this);
    // No popup counts as a refusal.
    const int answer = popup ? popup->exec() : 0;
    delete popup;
    if (!self)
        return;
    if (answer == 1) {
        Settings::getInstance()->setTranslationLanguage(code);
        // Written out before the restart, so that the program finds the new language when it is
        // built again.
        Settings::getInstance()->sync();
        QCoreApplication::exit(kRestartCode);
    } else {
        selectCurrentLanguage();
    }
}
