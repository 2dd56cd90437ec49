/*
 * Builds the palette's widgets in code and keeps their enabled state in step with the model.
 * Changes reported by the model arrive through the connected slots, while operator input leaves
 * through the run mode box and the Set button. What is enabled is worked out afresh in
 * updateState() from two facts, the mode selected in the box and the model's lock, so the slots
 * that handle either one end there. The widget also works without a model: it then counts as
 * unlocked and sends nothing.
 */
#include "SidebarWidgetSwitcherTimecode.h"

#include "SidebarLabels.h"
#include "SidebarTimecodeWidgets.h"
#include "StyledWidgets.h"
#include "VynSwitcherCodes.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

namespace {

// The one mode in which updateState() enables the preset row; it must stay equal to the matching
// key in the map below.
constexpr uint32_t kFreeRun = VynFourCC("tmfr");

// QMap iterates by ascending key, so the run mode box lists the modes in the order of their
// numeric codes, not in the order written here. The texts are source strings that the constructor
// translates as it adds them.
const QMap<uint32_t, const char*>& timecodeModeMap()
{
    static const QMap<uint32_t, const char*> kTimecodeModeMap = {{VynFourCC("tmfr"), "Free Run"},
                                                                 {VynFourCC("tmtd"), "Time of Day"}};
    return kTimecodeModeMap;
}

const QString& backgroundColour()
{
    static const QString kBackgroundColour = QStringLiteral("rgb(23, 23, 23)");
    return kBackgroundColour;
}

} // namespace

SidebarWidgetSwitcherTimecode::SidebarWidgetSwitcherTimecode(QWidget* parent)
    : SidebarWidgetBase(parent), m_lockImage(QStringLiteral(":/Sidebar_locked_timecode.png"))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(304, 147);
    m_border = new SidebarWidgetBorder(this, true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 0, 12, 0);
    top->setSpacing(0);
    auto* box = new QWidget(this);
    box->setFixedHeight(49);
    box->setStyleSheet(
        QStringLiteral("QWidget {border-radius: 4px; border: 1px solid rgb(40, 40, 40); background-color: %1 ; }")
            .arg(backgroundColour()));
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    boxLayout->setSpacing(12);
    m_lock = new QLabel(box);
    // The size comes from the lock image and stays fixed, so the time code beside it does not
    // shift when updateState() swaps in an empty pixmap.
    m_lock->setFixedSize(m_lockImage.logicalSize());
    // The box's style sheet selects QWidget and so reaches its children too; this one takes the
    // border off the label again.
    m_lock->setStyleSheet(QStringLiteral("QLabel {border: 0px; background-color: %1;}").arg(backgroundColour()));
    boxLayout->addWidget(m_lock);
    m_display = new SidebarWidgetTimecode(QSize(151, 38), SwitcherFont(1, 1, false), true, box);
    boxLayout->addWidget(m_display, 0, Qt::AlignHCenter);
    boxLayout->addStretch();
    top->addWidget(box);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 13, 15, 12);
    grid->setVerticalSpacing(11);
    grid->setHorizontalSpacing(0);
    m_runModeLabel = new SidebarWidgetLabel(LabelText, this);
    m_runModeLabel->setText(QCoreApplication::translate("Timecode Run Mode", "Run mode:"));
    grid->addWidget(m_runModeLabel, 0, 0, Qt::AlignRight);
    m_runMode = new SidebarWidgetComboBox(this);
    for (auto it = timecodeModeMap().cbegin(); it != timecodeModeMap().cend(); ++it)
        m_runMode->addItem(QCoreApplication::translate("Timecode Run Mode", it.value()), QVariant::fromValue(it.key()));
    grid->addWidget(m_runMode, 0, 2, 1, -1);
    m_presetLabel = new SidebarWidgetLabel(LabelText, this);
    m_presetLabel->setText(QCoreApplication::translate("Timecode Set Label", "Preset:"));
    grid->addWidget(m_presetLabel, 1, 0, Qt::AlignRight);
    m_entry = new SidebarWidgetTimecodeEdit(this, true);
    grid->addWidget(m_entry, 1, 2, Qt::AlignCenter);
    m_set = new StyledPushButton(QCoreApplication::translate("SidebarWidgetSwitcherTimecode", "Set", "apply new setting"),
                                 this);
    m_set->setContentsMargins(10, 0, 10, 0);
    m_set->setMinimumWidth(60);
    grid->addWidget(m_set, 1, 4, Qt::AlignLeft | Qt::AlignVCenter);
    // Horizontal spacing is 0, so columns 1 and 3 act as the gaps: 12 pixels after the labels and
    // 6 between the entry and the button. Column 0 takes the spare width.
    grid->setColumnStretch(0, 10);
    grid->setColumnMinimumWidth(1, 12);
    grid->setColumnMinimumWidth(3, 6);
    layout->addLayout(grid);
    layout->addStretch();

    // Connected only after the items are in: adding the first item moves the index from -1 to 0,
    // and the slot's updateState() uses m_entry and m_set, which are created after the box is
    // filled.
    connect(m_runMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SidebarWidgetSwitcherTimecode::userChangedTimecodeMode);
    connect(m_entry, &SidebarWidgetTimecodeEdit::set, this, [this] { setFocus(); });
    connect(m_set, &QPushButton::clicked, this, &SidebarWidgetSwitcherTimecode::onSaveTimecode);
    updateState();
}

void SidebarWidgetSwitcherTimecode::connectToModel(SidebarModelSwitcherTimecode* model)
{
    // Current values are not fetched here, apart from the lock that updateState() reads. The
    // caller flushes the model afterwards, as TimePaletteContents::timecode() does.
    m_model = model;
    if (!model)
        return;
    connect(model, &SidebarModelTimecode::timecodeChanged, m_display, &SidebarWidgetTimecode::set);
    connect(model, &SidebarModelTimecode::dropFrameChanged, m_display, &SidebarWidgetTimecode::setDropFrame);
    connect(model, &SidebarModelTimecode::dropFrameChanged, m_entry, &SidebarWidgetTimecodeEdit::setDropFrame);
    connect(model, &SidebarModelSwitcherTimecode::timecodeLockedChanged, this,
            &SidebarWidgetSwitcherTimecode::onTimecodeLockedChanged);
    connect(model, &SidebarModelSwitcherTimecode::timecodeModeChanged, this,
            &SidebarWidgetSwitcherTimecode::onTimecodeModeChanged);
    updateState();
}

// Reads back the property that updateState() sets next to the pixmap, so no images need comparing.
bool SidebarWidgetSwitcherTimecode::showsLock() const { return m_lock->property("locked").toBool(); }

void SidebarWidgetSwitcherTimecode::updateState()
{
    // Free run unlocked enables everything; another mode unlocked leaves only the run mode row;
    // locked disables both rows.
    const uint32_t mode = m_runMode->currentData().toUInt();
    const bool locked = m_model && m_model->isTimecodeLocked();
    const bool preset = mode == kFreeRun && !locked;
    m_presetLabel->setEnabled(preset);
    m_entry->setEnabled(preset);
    m_set->setEnabled(preset);
    m_lock->setPixmap(locked ? m_lockImage : SwitcherPixmap());
    m_lock->setProperty("locked", locked);
    m_runModeLabel->setEnabled(!locked);
    m_runMode->setEnabled(!locked);
}

// The index argument is not needed because the code is read from the current item's data.
void SidebarWidgetSwitcherTimecode::userChangedTimecodeMode(int)
{
    if (m_model)
        m_model->setTimecodeMode(m_runMode->currentData().toUInt());
    updateState();
}

void SidebarWidgetSwitcherTimecode::onTimecodeModeChanged(VynSwitcherTimeCodeMode mode)
{
    const int index = m_runMode->findData(QVariant::fromValue(uint32_t(mode)));
    if (index < 0)
        return;
    // Without the block, setCurrentIndex() would run userChangedTimecodeMode() and send the
    // reported mode back to the model. For the same reason updateState() has to be called by hand
    // below. A mode that is not in the list leaves the selection alone.
    const bool blocked = m_runMode->blockSignals(true);
    m_runMode->setCurrentIndex(index);
    m_runMode->blockSignals(blocked);
    updateState();
}

void SidebarWidgetSwitcherTimecode::onTimecodeLockedChanged(bool) { updateState(); }

void SidebarWidgetSwitcherTimecode::onSaveTimecode()
{
    if (!m_entry->isValid() || !m_model || m_model->isTimecodeLocked())
        return;
    unsigned char h = 0, m = 0, s = 0, f = 0;
    if (!m_entry->get(h, m, s, f)) {
        m_entry->update();
        return;
    }
    m_model->setTimecode(h, m, s, f);
    // Reset only once the value has gone to the model; the early returns above skip this.
    m_entry->reset();
}
