/*
 * Builds the rows of a settings tab and moves values in and out of their controls. The tab
 * supplies a row with its title, and the code here creates the control as a child of that row and
 * places it by fixed coordinates. The radio and combo builders hold plain entries until build is
 * called, while the check box builder creates its boxes early and hands them over later. The
 * wrapper classes find a choice by id or item data and cope with a missing control. The firmware
 * row is a frame of its own that composes its version texts from a FirmwareUpdateInfo.
 */
#include "KavoRows.h"

#include "ConnectedDevice.h"
#include "HighDpiPixmap.h"

#include <QApplication>
#include <QButtonGroup>
#include <QStandardItemModel>

namespace {

// Position within the row, not the tab; sharing it lines the controls up in one column beside the
// titles.
constexpr int kControlX = 234;
constexpr int kControlY = 4;

} // namespace

// ---- builders ---------------------------------------------------------------------------------

QButtonGroup* KavoRadioButtonRowBuilder::build(KavoSettingsTab* tab, QString title)
{
    // Owned by the tab, so the group lives on after the builder is gone.
    auto* group = new QButtonGroup(tab);
    QWidget* row = tab->addLabelledControlRow(title);
    // Three entries put the buttons at 4, 28 and 52 and leave y at 80, which becomes the height of
    // the row.
    int y = 8;
    for (const Data& entry : m_entries) {
        auto* button = new KavoSettingsRadioButton(entry.label, row);
        button->setFixedHeight(24);
        button->adjustSize();
        button->move(kControlX, y - 4);
        // Ids should be zero or more: QButtonGroup replaces -1 with an id of its own, and
        // KavoButtonRowTBase::get reports a negative id as no choice.
        group->addButton(button, static_cast<int>(entry.id));
        y += 24;
    }
    row->setFixedHeight(y);
    return group;
}

KavoSettingsComboBox* KavoComboBoxBuilder::build(KavoSettingsTab* tab, QString title, int width)
{
    QWidget* row = tab->addLabelledControlRow(title);
    auto* combo = new KavoSettingsComboBox(row, width);
    combo->move(kControlX, kControlY);
    // The second part of an entry becomes the item's data, by which KavoComboBoxTBase finds it;
    // the first is only the text on show.
    for (const auto& entry : m_entries)
        combo->addItem(entry.first, entry.second);
    return combo;
}

KavoCheckBoxRowBuilder::~KavoCheckBoxRowBuilder()
{
    // Boxes never handed to a row.
    for (KavoSettingsCheckBox* box : m_boxes) {
        // A box with a parent is deleted by that parent, so deleting it here as well would free it
        // twice.
        if (!box->parent())
            delete box;
    }
}

// The box has no parent yet and belongs to the builder until build is called, but the caller can
// already set it up through the returned pointer.
KavoSettingsCheckBox* KavoCheckBoxRowBuilder::add(QString text)
{
    auto* box = new KavoSettingsCheckBox(text, nullptr);
    m_boxes.append(box);
    return box;
}

void KavoCheckBoxRowBuilder::build(KavoSettingsTab* tab, QString title)
{
    QWidget* row = tab->addLabelledControlRow(title);
    int y = 8;
    for (KavoSettingsCheckBox* box : m_boxes) {
        // From here the row owns the box and deletes it.
        box->setParent(row);
        box->setFixedHeight(24);
        box->adjustSize();
        box->move(kControlX, y - 4);
        y += 24;
    }
    row->setFixedHeight(y);
    // Forgets the boxes, which now belong to the row, so that neither a second build nor the
    // destructor touches them.
    m_boxes.clear();
}

// ---- row functions ----------------------------------------------------------------------------

namespace KavoRows {

KavoSettingsLabel* AddLabel(KavoSettingsTab* tab, QString const& title, QString const& text)
{
    QWidget* row = tab->addLabelledControlRow(title);
    auto* label = new KavoSettingsLabel(text, row);
    label->move(kControlX, kControlY);
    return label;
}

KavoSettingsLineEdit* AddLineEdit(KavoSettingsTab* tab, QString const& title, LineEditKind kind)
{
    QWidget* row = tab->addLabelledControlRow(title);
    auto* edit = new KavoSettingsLineEdit(row);
    // Compares by position in the enum: a new kind gets a validator only if it is declared between
    // these two. Other kinds accept free text.
    if (kind >= NonEmpty && kind <= IpPort)
        edit->setStandardValidator(kind);
    edit->move(kControlX, kControlY);
    return edit;
}

QButtonGroup* AddRadioButtons(KavoSettingsTab* tab, QString const& title, KavoRadioButtonRowBuilder& builder)
{
    return builder.build(tab, title);
}

KavoSettingsPushButton* AddPushButton(KavoSettingsTab* tab, QString const& title, QString const& text)
{
    QWidget* row = tab->addLabelledControlRow(title);
    auto* button = new KavoSettingsPushButton(text, row);
    button->move(kControlX, kControlY);
    return button;
}

std::pair<KavoSettingsPushButton*, KavoSettingsPushButton*> AddPushButtonPair(KavoSettingsTab* tab, QString const& title,
                                                                              QString const& text1, QString const& text2)
{
    QWidget* row = tab->addLabelledControlRow(title);
    auto* first = new KavoSettingsPushButton(text1, row);
    first->setFixedWidth(95);
    first->move(kControlX, kControlY);
    auto* second = new KavoSettingsPushButton(text2, row);
    second->setFixedWidth(95);
    // The first button runs from 234 to 329, so 339 leaves a gap of 10. The pair ends at 434, as
    // does a combo box of width 200.
    second->move(339, kControlY);
    return {first, second};
}

KavoSettingsCheckBox* AddCheckBox(KavoSettingsTab* tab, QString const& title, QString const& text)
{
    QWidget* row = tab->addLabelledControlRow(title);
    auto* box = new KavoSettingsCheckBox(text, row);
    box->adjustSize();
    box->move(236, kControlY);
    return box;
}

KavoSettingsComboBox* AddComboBox(KavoSettingsTab* tab, QString const& title, KavoComboBoxBuilder& builder)
{
    return builder.build(tab, title, 200);
}

KavoSettingsSliderWithEditableValue* AddSliderWithEditableValue(KavoSettingsTab* tab, QString const& title,
                                                               double minimum, double maximum, int decimals,
                                                               QString const& label, bool defaultEnabled,
                                                               double defaultValue)
{
    QWidget* row = tab->addLabelledControlRow(title);
    auto* slider = new KavoSettingsSliderWithEditableValue(row);
    slider->move(kControlX, kControlY);
    slider->setDecimalPlaces(decimals);
    slider->setMinimum(minimum);
    slider->setMaximum(maximum);
    slider->setLabel(label);
    slider->setDefaultEnabled(defaultEnabled);
    slider->setDefaultValue(defaultValue);
    return slider;
}

// No row is requested from the tab here, because the constructor adds the new frame to the tab
// itself.
KavoFirmwareUpdateRow* AddFirmwareUpdate(KavoSettingsTab* tab, FirmwareUpdateInfo const* info)
{
    return new KavoFirmwareUpdateRow(tab, info);
}

} // namespace KavoRows

// ---- wrappers ---------------------------------------------------------------------------------

void KavoButtonRowTBase::setEnabled(bool enabled)
{
    if (!m_group)
        return;
    for (QAbstractButton* button : m_group->buttons())
        button->setEnabled(enabled);
}

// An unknown id leaves the present choice alone. Signals are not blocked, unlike in the combo box
// setters, so a change made here emits toggled, though not clicked.
void KavoButtonRowTBase::set(int id)
{
    if (!m_group)
        return;
    if (QAbstractButton* button = m_group->button(id))
        button->setChecked(true);
}

// The id is -1 when there is no group or nothing is checked. An id of 0 is a valid choice.
bool KavoButtonRowTBase::get(int& id) const
{
    id = -1;
    if (!m_group)
        return false;
    id = m_group->checkedId();
    return id >= 0;
}

// Returns the first match, so with duplicate data the later items are never found. It uses m_combo
// unchecked, and callers have to test the pointer first.
int KavoComboBoxTBase::find(const QVariant& value) const
{
    for (int i = 0; i < m_combo->count(); ++i) {
        if (m_combo->itemData(i, Qt::UserRole) == value)
            return i;
    }
    return -1;
}

bool KavoComboBoxTBase::set(QVariant value)
{
    if (!m_combo)
        return false;
    const int index = find(value);
    if (index < 0)
        return false;
    // Without the blocker, a value set from code would emit the same change signals as a choice by
    // the user.
    const QSignalBlocker blocker(m_combo);
    m_combo->setCurrentIndex(index);
    return true;
}

// The value is written even when the result is false. Data 3 gives true, data -2 gives false with
// -2 in value, and an empty selection gives false with an invalid QVariant. Only a missing combo
// box leaves the -1 in place.
bool KavoComboBoxTBase::get(QVariant& value) const
{
    value = QVariant(-1);
    if (!m_combo)
        return false;
    value = m_combo->currentData(Qt::UserRole);
    if (!value.isValid())
        return false;
    bool numeric = false;
    const double number = value.toDouble(&numeric);
    // Data that is not a number (a locale name, say) counts as a value.
    return numeric ? number >= 0 : true;
}

// True means that there is a combo box, not that the text was found: one that is not editable
// keeps its selection when no item has this text.
bool KavoComboBoxTBase::setText(QString text)
{
    if (!m_combo)
        return false;
    const QSignalBlocker blocker(m_combo);
    m_combo->setCurrentText(text);
    return true;
}

bool KavoComboBoxTBase::getText(QString& text) const
{
    if (!m_combo)
        return false;
    text = m_combo->currentText();
    return true;
}

// Changes only the text on show. The data stays, so the item is still found by the same value
// afterwards.
bool KavoComboBoxTBase::setLabel(QVariant value, QString text)
{
    if (!m_combo)
        return false;
    const int index = find(value);
    if (index < 0)
        return false;
    m_combo->setItemText(index, text);
    return true;
}

// Acts on one item and not on the whole control; a value that is not in the list is ignored.
void KavoComboBoxTBase::setEnabled(QVariant value, bool enabled)
{
    if (!m_combo)
        return;
    const int index = find(value);
    if (index >= 0)
        m_combo->setIndexEnabled(index, enabled);
}

// ---- firmware update row ----------------------------------------------------------------------

KavoFirmwareUpdateRow::KavoFirmwareUpdateRow(KavoSettingsTab* tab, FirmwareUpdateInfo const* info)
    : QFrame(nullptr), m_info(info)
{
    const bool available = info && info->getFirmwareUpdateAvailable();
    const bool compatible = info && info->isCompatibleHardware();
    // Build identifiers are shown from the start only when the update can be installed. A null
    // info makes all three flags false and gives a single row reading "Unknown".
    const bool withBuild = available && compatible;
    const QString current = getCurrentVersionString(withBuild);
    const QString offered = getAvailableVersionString(withBuild);

    tab->controlRowLabel(tr("Software:"), this);
    m_currentLabel = new KavoSettingsLabel(current, this);
    m_currentLabel->move(kControlX, kControlY);

    if (available) {
        setFixedHeight(64);
        QLabel* second = tab->controlRowLabel(tr("Available Software:"), this);
        second->move(28, 39);
        m_availableLabel = new KavoSettingsLabel(this);
        m_availableLabel->move(kControlX, 36);
        if (compatible) {
            m_availableLabel->setText(offered);
            m_updateButton = new KavoSettingsPushButton(tr("Update Now"), this);
            m_updateButton->setFixedWidth(92);
            m_updateButton->move(444, 36);
            connect(m_updateButton, &QAbstractButton::clicked, this, &KavoFirmwareUpdateRow::updateFirmware);
        } else {
            //: %1 is the available software version
            m_availableLabel->setText(tr("%1 is not compatible").arg(offered));
            m_availableLabel->setMode(KavoSettingsLabel::Error);
            m_alertIcon = new QLabel(this);
            m_alertIcon->setStyleSheet(QStringLiteral("QLabel{ background-color: transparent; }"));
            m_alertIcon->setPixmap(GetHighDpiPixmapIfRequired(QStringLiteral(":/Field_Icon_Alert")));
            // Must come before the move, which reads the icon's size. An icon of 16 by 20 lands at
            // x 412 and y 42, centred on x 420 and in the height of 32 that starts at 36.
            m_alertIcon->adjustSize();
            m_alertIcon->move(420 - m_alertIcon->width() / 2, 36 + (32 - m_alertIcon->height()) / 2);
        }
    } else {
        setFixedHeight(32);
        // The signal reports focus changes in the whole application, so the slot has to pick out
        // those of the label. It is connected only when no update is offered.
        connect(qApp, &QApplication::focusChanged, this, &KavoFirmwareUpdateRow::focusChanged);
    }
    // Done last, when the frame has its final height and its children.
    tab->addControlRow(this);
}

// The build identifier shows only while the label has the focus: "Version 4.2" becomes "Version
// 4.2, Build ab12" and goes back when the focus leaves.
void KavoFirmwareUpdateRow::focusChanged(QWidget* old, QWidget* now)
{
    if (old == m_currentLabel)
        m_currentLabel->setText(getCurrentVersionString(false));
    if (now == m_currentLabel)
        m_currentLabel->setText(getCurrentVersionString(true));
}

// Reads m_info on every call, also from focusChanged long after construction, so the info object
// has to outlive the row. The build is added even when the release is unknown, as in "Unknown,
// Build ab12".
QString KavoFirmwareUpdateRow::getCurrentVersionString(bool withBuild) const
{
    const QString release = m_info ? m_info->getCurrentReleaseVersionString() : QString();
    //: %1 is a software release version
    QString text = release.isEmpty() ? tr("Unknown") : tr("Version %1").arg(release);
    if (withBuild && m_info) {
        const QString build = m_info->getCurrentBuildIdentifierString();
        if (!build.isEmpty())
            //: %1 is a software build identifier
            text += tr(", Build %1").arg(build.toLower());
    }
    return text;
}

// For incompatible hardware the constructor asks for the text without the build, which it then
// sets into "%1 is not compatible".
QString KavoFirmwareUpdateRow::getAvailableVersionString(bool withBuild) const
{
    const QString release = m_info ? m_info->getAvailableReleaseVersionString() : QString();
    //: %1 is a software release version
    QString text = release.isEmpty() ? tr("Unknown") : tr("Version %1").arg(release);
    if (withBuild && m_info) {
        const QString build = m_info->getAvailableBuildIdentifierString();
        if (!build.isEmpty())
            //: %1 is a software build identifier
            text += tr(", Build %1").arg(build.toLower());
    }
    return text;
}
