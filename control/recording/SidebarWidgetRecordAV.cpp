/*
 * Shows the switcher's own recording and sends the operator's requests to it: the running
 * duration, the file name, two drive slots with the time left on their disks, and the SWITCH, STOP
 * and REC buttons. Reports from the recorder and from one wrapper per disk arrive as signals and
 * update shared state: the wrappers by disk id, the disk id in either slot, the active slot, and
 * the recording and media flags. Changes of recording state, slots or file name end in
 * updateStatus, which works out from that state what is enabled, checked and coloured. The
 * operator's clicks go the other way, and the recording state shown changes when the recorder
 * reports it. Code that alters a drive box blocks its signals first, because an index change is
 * otherwise sent to the recorder as a choice of disk.
 */
#include "SidebarWidgetRecordAV.h"

#include "COMPtr.h"
#include "ColourPalette.h"
#include "LineWidgets.h"
#include "RecordStreamMonitors.h"
#include "Settings.h"
#include "SidebarButtons.h"
#include "SidebarLabels.h"
#include "SidebarRecordStreamParts.h"
#include "SwitcherFont.h"
#include "Validators.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Either status lets a slot become the active one. takeActiveSlot also treats "rdrc" alone as the
// disk being recorded on, which a disk with "rdav" cannot displace. Status 0, the start value used
// by callers, is not usable.
bool usable(uint32_t status) { return status == VynFourCC("rdrc") || status == VynFourCC("rdav"); }
// A status that is neither usable nor unformatted leaves the disk selectable in the drive boxes,
// though its slot cannot become active.
bool unformatted(uint32_t status) { return status == VynFourCC("rduf"); }

// The context must match the one given to QT_TRANSLATE_NOOP below, or the marked texts are not
// found in the translation.
QString trRecord(const char* text) { return QCoreApplication::translate("Record AV", text); }

// Replaces the label's palette only when the colour changes.
void setTextColour(QWidget* w, const QColor& colour)
{
    if (w->palette().color(QPalette::WindowText) == colour)
        return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

// Gives -1 when the box has no row for the disk. The id is wrapped as uint because the rows store
// it that way.
int rowOf(QComboBox* box, uint32_t id) { return box->findData(QVariant::fromValue<uint>(id)); }

} // namespace

// ---- duration -----------------------------------------------------------------------------------

SidebarWidgetRecordingDuration::SidebarWidgetRecordingDuration(IVynSwitcher* switcher, IVynSwitcherRecordAV* recorder,
                                                               QWidget* parent)
    : SidebarWidgetDuration(parent), m_model(switcher, recorder), m_normalColour(ColourPalette::kBonesGrey),
      m_warningColour(ColourPalette::kProgramRed)
{
    setTextColour(m_normalColour);
    connect(&m_model, &SidebarModelTimecode::timecodeChanged, this, &SidebarWidgetRecordingDuration::onTimecodeChanged);
    connect(&m_model, &SidebarModelTimecode::dropFrameChanged, this,
            &SidebarWidgetRecordingDuration::onDropFrameChanged);
    connect(&m_model, &SidebarModelRecordingDuration::totalRecordingTimeAvailableChanged, this,
            &SidebarWidgetRecordingDuration::onTotalRecordingTimeAvailableChanged);
    // The flush comes after the connections, so that whatever it emits reaches the slots above.
    m_model.flush();
}

// The model is a member and outlives this body, so it is stopped while the widget its signals go
// to is still whole.
SidebarWidgetRecordingDuration::~SidebarWidgetRecordingDuration() { m_model.setRunning(false); }

void SidebarWidgetRecordingDuration::onTimecodeChanged(int hours, int minutes, int seconds, int frames)
{
    set(hours, minutes, seconds, frames);
}

void SidebarWidgetRecordingDuration::onDropFrameChanged(bool dropFrame) { setDropFrame(dropFrame); }

void SidebarWidgetRecordingDuration::onTotalRecordingTimeAvailableChanged(uint32_t seconds)
{
    // Exactly kLowTimeSeconds is not low yet. The early return means that just a crossing of the
    // limit causes a repaint, not each new count of seconds.
    const bool low = seconds < kLowTimeSeconds;
    if (low == m_lowTime)
        return;
    m_lowTime = low;
    warningChanged();
}

void SidebarWidgetRecordingDuration::setRecording(bool on)
{
    // updateStatus calls this on each refresh, so an unchanged state must not set the model
    // running again.
    if (on == m_recording)
        return;
    m_model.setRunning(on);
    m_recording = on;
    warningChanged();
}

void SidebarWidgetRecordingDuration::warningChanged()
{
    // Both conditions are needed: little time left on an idle disk keeps the normal colour, and
    // turns to the warning colour once recording starts.
    SidebarWidgetTimecode::setTextColour(m_lowTime && m_recording ? m_warningColour : m_normalColour);
    repaint();
}

// ---- palette ------------------------------------------------------------------------------------

SidebarWidgetRecordAV::SidebarWidgetRecordAV(IVynSwitcher* switcher, IVynSwitcherRecordAV* recorder, QWidget* parent)
    : SidebarWidgetBase(parent)
{
    m_recorder.setInterface(recorder);
    m_recActive = SwitcherPixmap(QStringLiteral(":/Sidebar_StreamRecord_rec_active.png"));
    m_recOff = SwitcherPixmap(QStringLiteral(":/Sidebar_StreamRecord_rec_off.png"));
    m_isoActive = SwitcherPixmap(QStringLiteral(":/Sidebar_StreamRecord_ISO_rec_active.png"));
    m_isoOff = SwitcherPixmap(QStringLiteral(":/Sidebar_StreamRecord_ISO_rec_off.png"));
    m_duration = new SidebarWidgetRecordingDuration(switcher, recorder);
    bool iso = false;
    // The recorder's interface is set before this because the question about ISO goes to it. A
    // failed query counts as no ISO; the ISO box is then not made, and later code tests m_iso
    // before using it.
    buildWidgets(m_recorder.doesSupportISORecording(iso) && iso);

    // In Qt 5 currentIndexChanged has a second overload taking a text, so the int one is picked by
    // name.
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(m_filename, &QLineEdit::textChanged, this, &SidebarWidgetRecordAV::onBasenameTextChanged);
    connect(m_filename, &QLineEdit::editingFinished, this, &SidebarWidgetRecordAV::onUserSetBasename);
    // Return takes the keyboard away from the field, so further keys do not go into the name.
    connect(m_filename, &QLineEdit::returnPressed, this, [this] { setFocus(); });
    m_filename->installEventFilter(this);
    // Runs for the operator's choice, since the code here changes the boxes with signals blocked.
    // m_workingSet is not touched: it follows when the recorder reports workingSetChanged.
    connect(m_drive1, indexChanged, this,
            [this](int row) { m_recorder.setWorkingSetDisk(0, m_drive1->itemData(row).toUInt()); });
    connect(m_drive2, indexChanged, this,
            [this](int row) { m_recorder.setWorkingSetDisk(1, m_drive2->itemData(row).toUInt()); });
    connect(m_displayStatus, &QAbstractButton::toggled, Settings::getInstance(), &Settings::setRecordDisplayStatus);
    connect(Settings::getInstance(), &Settings::recordDisplayStatusChanged, this,
            &SidebarWidgetRecordAV::onRecordDisplayStatusChanged);
    // Listens to clicked and not toggled, so that setChecked, called when the recorder reports a
    // change, does not send a request back.
    connect(m_allCameras, &QAbstractButton::clicked, this, &SidebarWidgetRecordAV::onUserSetRecordInAllCameras);
    if (m_iso)
        connect(m_iso, &QAbstractButton::clicked, this, &SidebarWidgetRecordAV::onUserSetRecordAllISOInputs);
    connect(m_switch, &QAbstractButton::clicked, this, &SidebarWidgetRecordAV::onSwitchButtonClicked);
    connect(m_stop, &QAbstractButton::clicked, this, &SidebarWidgetRecordAV::onStopButtonClicked);
    connect(m_record, &QAbstractButton::clicked, this, &SidebarWidgetRecordAV::onRecordButtonClicked);
    connect(&m_recorder, &APIRecordAVCallback::recordingStatusChanged, this,
            &SidebarWidgetRecordAV::onRecordingStatusChanged);
    connect(&m_recorder, &APIRecordAVCallback::recordInAllCamerasChanged, this, [this](bool on) {
        const QSignalBlocker blocker(m_allCameras);
        m_allCameras->setChecked(on);
    });
    connect(&m_recorder, &APIRecordAVCallback::workingSetChanged, this, &SidebarWidgetRecordAV::setWorkingSetDisk);
    connect(&m_recorder, &APIRecordAVCallback::diskArrived, this, &SidebarWidgetRecordAV::onDiskArrived);
    connect(&m_recorder, &APIRecordAVCallback::diskRemoved, this, &SidebarWidgetRecordAV::onDiskRemoved);
    connect(&m_recorder, &APIRecordAVCallback::filenameChanged, this, &SidebarWidgetRecordAV::onFilenameChanged);
    connect(&m_recorder, &APIRecordAVCallback::isoRecordingAllInputsChanged, this,
            &SidebarWidgetRecordAV::onRecordAllISOInputsChanged);

    // The order matters: the boxes need a row for each disk before a slot can select one, and the
    // flushes need the connections above so that their reports arrive. The closing updateStatus
    // settles the widgets even if nothing was reported.
    createRecordDiskCallbacks();
    m_recorder.flush();
    for (auto& entry : m_disks)
        entry.second->flush();
    updateStatus();

    connect(RecordAVStatusMonitor::GetInstance(), &RecordAVStatusMonitor::flashRecordingDuration, this,
            &SidebarWidgetRecordAV::flashDuration);
    connect(RecordAVStatusMonitor::GetInstance(), &RecordAVStatusMonitor::flashRecordingDrive, this,
            &SidebarWidgetRecordAV::flashDrive);
}

SidebarWidgetRecordAV::~SidebarWidgetRecordAV()
{
    // m_disks owns its wrappers through plain pointers, so whoever takes an entry out must delete
    // it: here, in createRecordDiskCallbacks and in onDiskRemoved.
    for (auto& entry : m_disks)
        delete entry.second;
    m_disks.clear();
    m_recorder.setInterface(nullptr);
}

void SidebarWidgetRecordAV::buildWidgets(bool iso)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedWidth(304);
    m_border = new SidebarWidgetBorder(this, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The frame's state label is kept because onRecordAllISOInputsChanged swaps its picture
    // between the four loaded in the constructor.
    m_statusLabel = addSidebarStatusFrame(this, column, m_duration, m_recOff).state;

    auto* grid = newSidebarSetupGrid();
    auto caption = [this](const char* text) { return newSidebarCaption(this, trRecord(text)); };
    auto timeLabel = [this] {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        // The fixed width keeps the drive boxes from shifting when the time changes length or is
        // cleared.
        label->setFixedWidth(40);
        label->setFont(SwitcherFont(9, 1, false));
        setTextColour(label, ColourPalette::kSmokeGrey);
        return label;
    };
    // QT_TRANSLATE_NOOP hands the text through unchanged and marks it for extraction; the
    // translation itself happens in trRecord, inside the lambda.
    m_filenameLabel = caption(QT_TRANSLATE_NOOP("Record AV", "Filename:"));
    m_filename = new SidebarWidgetLineEdit(this);
    m_filename->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_filename->setMaxLength(128);
    // The verdict is read through hasAcceptableInput: a name it does not accept keeps REC disabled
    // and is not sent to the switcher.
    m_filename->setValidator(new DiskFilenameValidator(m_filename));
    m_drive1Label = caption(QT_TRANSLATE_NOOP("Record AV", "Drive1:"));
    m_drive1 = new SidebarWidgetComboBox(this);
    m_time1 = timeLabel();
    m_drive2Label = caption(QT_TRANSLATE_NOOP("Record AV", "Drive2:"));
    m_drive2 = new SidebarWidgetComboBox(this);
    m_time2 = timeLabel();
    m_displayStatus = new SidebarWidgetCheckBox(trRecord("Display status"), this);
    m_displayStatus->setFixedHeight(20);
    // Set before the constructor connects toggled to Settings, so the stored value is not written
    // straight back.
    m_displayStatus->setChecked(Settings::getInstance()->getRecordDisplayStatus());
    m_allCameras = new SidebarWidgetCheckBox(trRecord("Record in all cameras"), this);
    m_allCameras->setFixedHeight(20);
    if (iso) {
        m_iso = new SidebarWidgetCheckBox(trRecord("ISO record all inputs"), this);
        m_iso->setFixedHeight(20);
    }
    grid->addWidget(m_filenameLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(m_filename, 0, 1, 1, 2);
    grid->addWidget(m_drive1Label, 1, 0, Qt::AlignRight);
    grid->addWidget(m_drive1, 1, 1);
    grid->addWidget(m_time1, 1, 2);
    grid->addWidget(m_drive2Label, 2, 0, Qt::AlignRight);
    grid->addWidget(m_drive2, 2, 1);
    grid->addWidget(m_time2, 2, 2);
    grid->addWidget(m_displayStatus, 3, 1, 1, 2);
    grid->addWidget(m_allCameras, 4, 1, 1, 2);
    if (m_iso)
        grid->addWidget(m_iso, 5, 1, 1, 2);
    column->addLayout(grid);

    column->addWidget(new HLineWidget(ColourPalette::kHurricaneGrey, this));

    auto button = [this](const char* text, bool checkable) {
        return newSidebarStreamRecordButton(this, trRecord(text), checkable);
    };
    m_switch = button(QT_TRANSLATE_NOOP("Record AV", "SWITCH"), false);
    m_stop = button(QT_TRANSLATE_NOOP("Record AV", "STOP"), false);
    // Checkable, unlike the other two, because updateStatus shows a running recording by keeping
    // it checked.
    m_record = button(QT_TRANSLATE_NOOP("Record AV", "REC"), true);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(18, 10, 18, 10);
    buttons->setSpacing(20);
    buttons->addStretch();
    buttons->addWidget(m_switch);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_record);
    buttons->addStretch();
    column->addLayout(buttons);
}

// ---- disks --------------------------------------------------------------------------------------

void SidebarWidgetRecordAV::connectDisk(APIRecordDisk* disk)
{
    // The signals carry the disk's id, so the same slots serve all wrappers, and slotOfDisk finds
    // the drive concerned. Connect a wrapper before flushing it, or its first reports are lost.
    connect(disk, &APIRecordDiskCallback::statusChanged, this, &SidebarWidgetRecordAV::onDiskStatusChanged);
    connect(disk, &APIRecordDiskCallback::nameChanged, this, &SidebarWidgetRecordAV::onDiskNameChanged);
    connect(disk, &APIRecordDiskCallback::timeAvailableChanged, this,
            &SidebarWidgetRecordAV::onDiskTimeAvailableChanged);
}

void SidebarWidgetRecordAV::createRecordDiskCallbacks()
{
    // Starts from nothing, so a second call rebuilds the map without leaking wrappers or keeping
    // disks that have gone.
    for (auto& entry : m_disks)
        delete entry.second;
    m_disks.clear();
    if (IVynSwitcherRecordAV* recorder = m_recorder.getInterface()) {
        COMPtr<IVynSwitcherRecordDiskIterator> it;
        if (recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator, it.outVoid()) == S_OK && it) {
            IVynSwitcherRecordDisk* disk = nullptr;
            while (it->Next(&disk) == S_OK && disk) {
                uint32_t id = 0;
                // A disk whose id cannot be read is skipped, and one listed twice gets one
                // wrapper; overwriting the entry would leak the first.
                if (disk->GetId(&id) == S_OK && !m_disks.count(id)) {
                    auto* wrapper = new APIRecordDisk(disk);
                    m_disks[id] = wrapper;
                    connectDisk(wrapper);
                }
                // Gives back the reference that Next handed out, for skipped disks too. The
                // wrapper has been built by then. The pointer is cleared so that the loop's test
                // cannot see the previous disk.
                disk->Release();
                disk = nullptr;
            }
        }
    }
    // Must come before the slots are read: setWorkingSetDisk selects by row, and a disk without a
    // row would leave its box with no selection.
    fillComboBoxes();
    for (uint32_t slot : {0u, 1u}) {
        // A slot whose query fails, or which names no disk, is left as it was.
        uint32_t id = kNoDisk;
        if (m_recorder.getWorkingSetDisk(slot, id) && id != kNoDisk)
            setWorkingSetDisk(slot, id);
    }
}

// Empty for an id that has no wrapper.
QString SidebarWidgetRecordAV::volumeName(uint32_t diskId) const
{
    QString name;
    auto it = m_disks.find(diskId);
    if (it != m_disks.end())
        it->second->getVolumeName(name);
    return name;
}

// False for an id without a wrapper, so callers may pass kNoDisk or the id of a removed disk that
// a slot still names. They must check the result before relying on status.
bool SidebarWidgetRecordAV::diskStatus(uint32_t diskId, uint32_t& status) const
{
    auto it = m_disks.find(diskId);
    return it != m_disks.end() && it->second->getStatus(status);
}

// Gives -1 for a disk in neither slot. If both slots name the same disk, slot 0 is returned.
int SidebarWidgetRecordAV::slotOfDisk(uint32_t diskId) const
{
    if (m_workingSet[0] == diskId)
        return 0;
    if (m_workingSet[1] == diskId)
        return 1;
    return -1;
}

void SidebarWidgetRecordAV::fillComboBoxes()
{
    const QSignalBlocker blocker1(m_drive1);
    const QSignalBlocker blocker2(m_drive2);
    m_drive1->clear();
    m_drive2->clear();
    if (m_disks.empty()) {
        addPlaceholder(m_drive1);
        addPlaceholder(m_drive2);
        return;
    }
    // Both boxes get the same disks in the same order; the row's data holds the id, which is what
    // the rest of the code searches for, not the row number.
    for (const auto& entry : m_disks) {
        const QString name = volumeName(entry.first);
        m_drive1->addItem(name, QVariant::fromValue<uint>(entry.first));
        m_drive2->addItem(name, QVariant::fromValue<uint>(entry.first));
    }
    // A provisional choice, not sent to the recorder because signals are blocked.
    // updateComboBoxesStatus later selects the row that fits the slot's disk.
    m_drive1->setCurrentIndex(0);
    m_drive2->setCurrentIndex(0);
}

void SidebarWidgetRecordAV::addPlaceholder(SidebarWidgetComboBox* box)
{
    const QSignalBlocker blocker(box);
    // Looks for an existing placeholder first, so repeated refreshes do not add a second one.
    int row = rowOf(box, kNoDisk);
    if (row < 0) {
        box->addItem(trRecord("No Drive Connected"), QVariant::fromValue<uint>(kNoDisk));
        row = box->count() - 1;
    }
    box->setCurrentIndex(row);
    // A disabled row can still be the current one, so the text is shown but the operator cannot
    // pick kNoDisk from the list.
    box->setItemEnabled(row, false);
}

void SidebarWidgetRecordAV::removePlaceholder(SidebarWidgetComboBox* box)
{
    // With no disks the placeholder is the row the box has to show, so it stays. A newly arrived
    // disk must therefore be in m_disks before this is called.
    if (m_disks.empty())
        return;
    const QSignalBlocker blocker(box);
    const int row = rowOf(box, kNoDisk);
    if (row >= 0)
        box->removeItem(row);
}

void SidebarWidgetRecordAV::onDiskArrived(uint32_t diskId)
{
    COMPtr<IVynSwitcherRecordDisk> disk;
    IVynSwitcherRecordAV* recorder = m_recorder.getInterface();
    COMPtr<IVynSwitcherRecordDiskIterator> it;
    // The signal gives just an id, so the disk object is fetched through a new iterator; if that
    // fails the arrival is logged and nothing changes.
    if (recorder && recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator, it.outVoid()) == S_OK && it)
        it->GetById(diskId, disk.out());
    if (!disk) {
        std::printf("SidebarWidgetRecordAV::onDiskArrived: Failed to find disk %u\n", diskId);
        std::fflush(stdout);
        return;
    }
    // An arrival for a disk already known adds neither a wrapper nor rows, but the placeholders
    // and the status are still refreshed.
    if (!m_disks.count(diskId)) {
        auto* wrapper = new APIRecordDisk(disk.get());
        // Entered in the map before the flush below, since onDiskNameChanged ignores ids that are
        // not in it.
        m_disks[diskId] = wrapper;
        {
            const QSignalBlocker blocker1(m_drive1);
            const QSignalBlocker blocker2(m_drive2);
            // The rows start without a text, which onDiskNameChanged fills in. They must exist
            // before the wrapper is flushed, or a name reported then would find no row to go to.
            m_drive1->addItem(QString(), QVariant::fromValue<uint>(diskId));
            m_drive2->addItem(QString(), QVariant::fromValue<uint>(diskId));
        }
        connectDisk(wrapper);
        wrapper->flush();
    }
    removePlaceholder(m_drive1);
    removePlaceholder(m_drive2);
    updateStatus();
}

void SidebarWidgetRecordAV::onDiskRemoved(uint32_t diskId)
{
    // Removing the current row makes Qt select another, which unblocked would go to the recorder
    // as if the operator had chosen that disk.
    const QSignalBlocker blocker1(m_drive1);
    const QSignalBlocker blocker2(m_drive2);
    auto it = m_disks.find(diskId);
    if (it != m_disks.end()) {
        for (SidebarWidgetComboBox* box : {m_drive1, m_drive2}) {
            const int row = rowOf(box, diskId);
            if (row >= 0)
                box->removeItem(row);
        }
        // The rows go first, then the wrapper, then its entry, so that the lookups below and the
        // count in updateComboBoxesStatus no longer see the disk.
        delete it->second;
        m_disks.erase(it);
        // A slot still naming the gone disk has no time to show, and is no longer the one that
        // records or takes the next recording: the other slot's usable disk is, if any.
        for (int s = 0; s < 2; ++s)
            if (m_workingSet[s] == diskId) {
                timeLabel(s)->clear();
                timeLabel(s)->setToolTip(QString());
                if (m_activeSlot == s) {
                    uint32_t status = 0;
                    // Example: slot 0 is active with disk 5 and slot 1 holds disk 7. When 5 is
                    // removed, slot 1 becomes active if 7 is usable; if 7 is unformatted, or slot
                    // 1 named 5 too, there is no active slot (-1).
                    m_activeSlot = m_workingSet[1 - s] != diskId && diskStatus(m_workingSet[1 - s], status) &&
                                           usable(status)
                                       ? 1 - s
                                       : -1;
                }
            }
        if (m_disks.empty()) {
            addPlaceholder(m_drive1);
            addPlaceholder(m_drive2);
        }
    }
    updateStatus();
}

void SidebarWidgetRecordAV::setWorkingSetDisk(uint32_t slot, uint32_t diskId)
{
    // A slot number other than 0 is taken as the second drive, which keeps the index within the
    // two-entry arrays.
    const int s = slot == 0 ? 0 : 1;
    m_workingSet[s] = diskId;
    {
        SidebarWidgetComboBox* box = driveBox(s);
        const QSignalBlocker blocker(box);
        // rowOf also gives -1 for a disk without a row, so both cases leave the box with no
        // selection.
        box->setCurrentIndex(diskId == kNoDisk ? -1 : rowOf(box, diskId));
    }
    // The zeros stand when the disk has no wrapper: status 0 is not usable, so such a slot cannot
    // claim to be the active one.
    uint32_t status = 0, seconds = 0;
    auto it = m_disks.find(diskId);
    if (it != m_disks.end()) {
        it->second->getStatus(status);
        it->second->getRecordingTimeAvailable(seconds);
    }
    if (usable(status))
        takeActiveSlot(s, status);
    // Follows takeActiveSlot because the colours set in here depend on which slot is active.
    updateSlotLook(s);
    updateTimeText(s, seconds);
    updateStatus();
}

void SidebarWidgetRecordAV::takeActiveSlot(int slot, uint32_t status)
{
    const int other = 1 - slot;
    uint32_t otherStatus = 0;
    // The two slots must name different disks, or a recording disk would count as its own rival.
    const bool otherRecords = m_workingSet[other] != m_workingSet[slot] && diskStatus(m_workingSet[other], otherStatus)
                              && otherStatus == VynFourCC("rdrc");
    // A usable disk takes the active slot unless the other one is recording and this one is not.
    // Example: with slot 0 at "rdrc", a report of "rdav" for slot 1 changes nothing, while "rdrc"
    // for slot 1 moves the active slot there. If the active slot's disk stops being usable, the
    // other slot takes over if it is recording; otherwise no slot is active.
    if (usable(status) && !(otherRecords && status != VynFourCC("rdrc")))
        m_activeSlot = slot;
    else if (!usable(status) && m_activeSlot == slot)
        m_activeSlot = otherRecords ? other : -1;
}

void SidebarWidgetRecordAV::onDiskStatusChanged(uint32_t diskId, uint32_t status)
{
    if (unformatted(status)) {
        // The empty name is not shown while the wrapper also reports the disk as unformatted:
        // onDiskNameChanged then writes a text with the disk's id and disables the row.
        onDiskNameChanged(diskId, QString());
        // Its drive shows no time for it, and SWITCH cannot move a recording onto it.
        const int s = slotOfDisk(diskId);
        if (s >= 0)
            updateTimeText(s, 0);
        updateStatus();
        return;
    }
    const int s = slotOfDisk(diskId);
    // The disk is in neither drive, so there is no time label or active slot to update.
    if (s < 0)
        return;
    // The active slot is settled first, because the font, colours and buttons refreshed below are
    // derived from it.
    takeActiveSlot(s, status);
    updateSlotLook(s);
    uint32_t seconds = 0;
    auto it = m_disks.find(diskId);
    if (it != m_disks.end() && it->second->getRecordingTimeAvailable(seconds))
        updateTimeText(s, seconds);
    updateStatus();
}

void SidebarWidgetRecordAV::onDiskNameChanged(uint32_t diskId, const QString& name)
{
    if (!m_disks.count(diskId))
        return;
    uint32_t status = 0;
    // Asks the wrapper for the status instead of keeping a copy, so a name report for an
    // unformatted disk cannot replace the text that says so.
    const bool isUnformatted = diskStatus(diskId, status) && unformatted(status);
    for (SidebarWidgetComboBox* box : {m_drive1, m_drive2}) {
        const QSignalBlocker blocker(box);
        const int row = rowOf(box, diskId);
        if (row < 0)
            continue;
        if (isUnformatted) {
            // %L1 writes the id in the default locale's style: where that groups with commas, disk
            // 1234 reads "Unformatted Disk: 1,234".
            box->setItemText(row, trRecord("Unformatted Disk: %L1").arg(diskId));
            box->setItemEnabled(row, false);
        } else {
            box->setItemText(row, name);
        }
    }
}

void SidebarWidgetRecordAV::onDiskTimeAvailableChanged(uint32_t diskId, uint32_t seconds)
{
    const int s = slotOfDisk(diskId);
    // Time is shown for the disks in the two slots; a report for another disk is dropped, as
    // setWorkingSetDisk asks for the time anew when a disk enters a slot.
    if (s >= 0)
        updateTimeText(s, seconds);
}

void SidebarWidgetRecordAV::updateTimeText(int slot, uint32_t seconds)
{
    QLabel* label = timeLabel(slot);
    // A slot naming a disk that is not there (gone before the palette was built) has no time, nor
    // has an unformatted disk (it is not full: nothing can be recorded on it).
    uint32_t status = 0;
    if (!m_disks.count(m_workingSet[slot]) || (diskStatus(m_workingSet[slot], status) && unformatted(status))) {
        label->clear();
        label->setToolTip(QString());
        return;
    }
    // A new time may cross the low limit, so the colours are worked out again. They read the
    // active disk's time themselves and do not use the seconds passed in, which may belong to the
    // other slot.
    updateColours();
    label->setText(RecordAVUtils::formatRecordingTimeAvailable(seconds));
    label->setToolTip(RecordAVUtils::recordingTimeAvailableUnits(seconds));
}

void SidebarWidgetRecordAV::updateSlotLook(int slot)
{
    uint32_t status = 0;
    // A slot with no disk, or with one that has gone, fails the lookup and gets the same font as
    // an unusable disk.
    const bool isUsable = diskStatus(m_workingSet[slot], status) && usable(status);
    timeLabel(slot)->setFont(SwitcherFont(9, isUsable ? 2 : 1, false));
    updateColours();
}

void SidebarWidgetRecordAV::updateColours()
{
    // Low time is the active disk's, as reported now: a recording moved to another disk takes its
    // time, whichever report came last.
    uint32_t seconds = 0;
    // Without an active slot the search is skipped, as -1 would index outside m_workingSet; the
    // end iterator then makes the low-time test false.
    auto disk = m_activeSlot >= 0 ? m_disks.find(m_workingSet[m_activeSlot]) : m_disks.end();
    m_lowTime = m_recording && disk != m_disks.end() && disk->second->getRecordingTimeAvailable(seconds) &&
                seconds < kLowTimeSeconds;
    for (int slot : {0, 1}) {
        const bool active = slot == m_activeSlot;
        // The inactive drive's caption is grey. The active one is white when idle and red while
        // recording, and a flash shows white in place of the red.
        setTextColour(driveLabel(slot), !active ? ColourPalette::kSmokeGrey
                                                : (!m_recording || m_driveFlash ? ColourPalette::kWhite
                                                                                : ColourPalette::kProgramRed));
        // Here a flash shows grey in place of red, so low time blinks while the flash signal goes
        // on and off, and stays red if no flash comes.
        setTextColour(timeLabel(slot), active && m_lowTime && !m_durationFlash ? ColourPalette::kProgramRed
                                                                               : ColourPalette::kSmokeGrey);
    }
}

void SidebarWidgetRecordAV::flashDuration(bool on)
{
    // The monitor is shared and may signal while nothing is being recorded here, so a flash counts
    // just during a recording.
    m_durationFlash = m_recording && on;
    updateColours();
}

void SidebarWidgetRecordAV::flashDrive(bool on)
{
    m_driveFlash = m_recording && on;
    updateColours();
}

// ---- status -------------------------------------------------------------------------------------

void SidebarWidgetRecordAV::onRecordingStatusChanged(VynSwitcherRecordAVState status, VynSwitcherRecordAVError error)
{
    // The one state that counts as recording. In the others the palette behaves as idle: the name
    // can be edited, and REC is available if its other conditions hold.
    m_recording = status == VynFourCC("rasr");
    m_hasMedia = RecordAVUtils::hasRecordingMedia(error);
    if (!m_recording) {
        // Flash flags left on would give the next recording the flash colours from its first
        // moment.
        m_durationFlash = false;
        m_driveFlash = false;
    }
    updateStatus();
}

void SidebarWidgetRecordAV::updateComboBoxesStatus()
{
    const QSignalBlocker blocker1(m_drive1);
    const QSignalBlocker blocker2(m_drive2);
    // With no active slot the second drive stands in for it, so that the rules below still have an
    // active box and another one to work on.
    const int active = m_activeSlot >= 0 ? m_activeSlot : 1;
    SidebarWidgetComboBox* activeBox = driveBox(active);
    SidebarWidgetComboBox* otherBox = driveBox(1 - active);
    const uint32_t activeId = m_workingSet[active];
    const uint32_t otherId = m_workingSet[1 - active];
    const size_t n = m_disks.size();

    if (activeId != kNoDisk) {
        // The active slot's disk belongs in the other box too, greyed while it records.
        const int inActive = rowOf(activeBox, activeId);
        // Puts the disk back at the row it has in the active box, or at the end of a shorter list:
        // from row 3 into a box with two rows, it is inserted at row 2. With a single disk it is
        // not put back.
        if (inActive >= 0 && rowOf(otherBox, activeId) < 0 && n >= 2)
            otherBox->insertItem(std::min(inActive, otherBox->count()), volumeName(activeId),
                                 QVariant::fromValue<uint>(activeId));
        const int inOther = rowOf(otherBox, activeId);
        if (inOther >= 0) {
            // The single disk cannot serve both drives. With just disk 5, in the active slot, the
            // other box loses its row for 5 and shows the disabled placeholder.
            if (n < 2) {
                otherBox->removeItem(inOther);
                addPlaceholder(otherBox);
            } else {
                otherBox->setItemEnabled(inOther, !m_recording);
            }
        }
    }
    if (otherId != kNoDisk) {
        const int row = rowOf(activeBox, otherId);
        uint32_t status = 0;
        // The other slot's disk can be chosen for the active drive unless it is unformatted or has
        // no wrapper.
        if (row >= 0)
            activeBox->setItemEnabled(row, diskStatus(otherId, status) && !unformatted(status));
    }

    for (int slot : {0, 1}) {
        SidebarWidgetComboBox* box = driveBox(slot);
        // A slot counts as empty when it names no disk and there are fewer than two disks. With
        // two or more, an unassigned slot stays enabled so that a disk can be chosen for it.
        const bool empty = n < 2 && m_workingSet[slot] == kNoDisk;
        bool enabled;
        // While recording, the active drive's box is locked but the other stays open, so the
        // operator can choose the disk that SWITCH will move to.
        if (n == 0)
            enabled = false;
        else if (m_recording)
            enabled = !empty && slot != m_activeSlot;
        else
            enabled = !empty;
        box->setEnabled(enabled);
        uint32_t status = 0;
        const uint32_t id = m_workingSet[slot];
        // For an empty slot row 0 is shown, which is the placeholder when there are no disks or
        // the single one sits in the active slot. A slot whose disk is unset, gone or unformatted
        // shows no selection.
        if (empty)
            box->setCurrentIndex(box->count() > 0 ? 0 : -1);
        else if (id == kNoDisk || !diskStatus(id, status) || unformatted(status))
            box->setCurrentIndex(-1);
        else
            box->setCurrentIndex(rowOf(box, id));
    }
}

void SidebarWidgetRecordAV::updateStatus()
{
    // Must come first: the labels and REC below read whether the boxes are enabled.
    updateComboBoxesStatus();
    for (int slot : {0, 1}) {
        driveLabel(slot)->setEnabled(driveBox(slot)->isEnabled());
        // The active drive's time stays enabled although its box is locked during a recording,
        // since that is the time running down.
        timeLabel(slot)->setEnabled(slot == m_activeSlot || driveBox(slot)->isEnabled());
    }
    m_filenameLabel->setEnabled(!m_recording);
    m_filename->setEnabled(!m_recording);
    // SWITCH moves the recording to the other drive's disk, which the recorder takes only when it
    // is there and formatted.
    bool switchable = false;
    if (m_recording && m_activeSlot >= 0) {
        const uint32_t other = m_workingSet[1 - m_activeSlot];
        uint32_t status = 0;
        // A removed disk's id may still be in m_workingSet; diskStatus fails for it, so SWITCH
        // stays disabled. The same disk in both slots does not count as a target either.
        switchable = other != kNoDisk && other != m_workingSet[m_activeSlot] && diskStatus(other, status) &&
                     !unformatted(status);
    }
    m_switch->setEnabled(switchable);
    m_stop->setEnabled(m_recording);
    // A drive to choose is not enough: the recorder must have a disk it can record on, as the
    // footer and the Record menu say.
    m_record->setEnabled(!m_recording && m_hasMedia && (m_drive1->isEnabled() || m_drive2->isEnabled()) &&
                         m_filename->hasAcceptableInput());
    // setChecked emits no clicked signal, so showing the state cannot start a recording.
    m_record->setChecked(m_recording);
    if (m_iso)
        m_iso->setEnabled(!m_recording);
    m_duration->setRecording(m_recording);
    // Called with the box's present state, not to change it, but to redraw the status picture for
    // the current m_recording.
    onRecordAllISOInputsChanged(m_iso && m_iso->isChecked());
    updateColours();
}

void SidebarWidgetRecordAV::onRecordAllISOInputsChanged(bool on)
{
    const bool isoPair = m_iso != nullptr;
    if (m_iso) {
        const QSignalBlocker blocker(m_iso);
        m_iso->setChecked(on);
    }
    // Without an ISO box a report of ISO being on is ignored, and the plain pictures are used.
    const bool iso = isoPair && on;
    // Gives 0 for idle, 1 for recording, 2 for idle with ISO and 3 for recording with ISO,
    // matching the picture chosen in the next statement.
    m_statusImage = (m_recording ? 1 : 0) + (iso ? 2 : 0);
    m_statusLabel->setPixmap(iso ? (m_recording ? m_isoActive : m_isoOff) : (m_recording ? m_recActive : m_recOff));
}

void SidebarWidgetRecordAV::onRecordDisplayStatusChanged(bool on)
{
    // Without the blocker, toggled would pass the value on to Settings again.
    const QSignalBlocker blocker(m_displayStatus);
    m_displayStatus->setChecked(on);
}

// Runs on each edit, so REC follows at once whether the name typed so far is acceptable.
void SidebarWidgetRecordAV::onBasenameTextChanged(const QString&) { updateStatus(); }

void SidebarWidgetRecordAV::onUserSetBasename()
{
    // Disabling the field when a recording starts takes its focus, which can finish an edit.
    // m_recording is set by then, so the half-typed name is replaced by the switcher's and not
    // sent.
    if (m_filename->hasAcceptableInput() && !m_recording)
        m_recorder.setFilename(m_filename->text());
    else
        showSwitcherFilename();
}

// Losing the focus to a popup, such as the field's own context menu, is not leaving the field, so
// the text is kept.
bool SidebarWidgetRecordAV::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field with an input it cannot accept emits no editingFinished; the switcher's
    // name is put back after the field's own focus out, so that nothing is sent.
    if (watched == m_filename && event->type() == QEvent::FocusOut && !m_filename->hasAcceptableInput() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again because this runs later from the event queue: the operator may be
                // back in the field, or the name may have become acceptable.
                if (!m_filename->hasFocus() && !m_filename->hasAcceptableInput())
                    showSwitcherFilename();
            },
            Qt::QueuedConnection);
    // The event is passed on, so the field still handles its own focus out.
    return SidebarWidgetBase::eventFilter(watched, event);
}

// The field shows the name the switcher records under again.
void SidebarWidgetRecordAV::showSwitcherFilename()
{
    QString name;
    // If the recorder gives no name, the field keeps what it shows.
    if (m_recorder.getFilename(name))
        onFilenameChanged(name);
}

void SidebarWidgetRecordAV::onFilenameChanged(const QString& filename)
{
    // setText is not held back by the validator, so a name from the switcher that it would refuse
    // is still shown, with REC disabled. It emits no editingFinished, so the name is not sent
    // back.
    m_filename->setText(filename);
    // setText reports a change just when the text differs, so the refresh is made here for an
    // equal name as well.
    updateStatus();
}

void SidebarWidgetRecordAV::onUserSetRecordInAllCameras()
{
    const bool wanted = m_allCameras->isChecked();
    {
        const QSignalBlocker blocker(m_allCameras);
        // The click has already flipped the box, so it is put back until the recorder reports the
        // change. Example: clicking an unchecked box gives wanted = true, the box returns to
        // unchecked, and recordInAllCamerasChanged checks it. If the request has no effect, the
        // box still shows the recorder's state.
        m_allCameras->setChecked(!wanted);
    }
    m_recorder.setRecordInAllCameras(wanted);
}

void SidebarWidgetRecordAV::onUserSetRecordAllISOInputs()
{
    if (!m_iso)
        return;
    const bool wanted = m_iso->isChecked();
    {
        const QSignalBlocker blocker(m_iso);
        // Put back as for the cameras box; isoRecordingAllInputsChanged sets it and changes the
        // status picture.
        m_iso->setChecked(!wanted);
    }
    m_recorder.setRecordAllISOInputs(wanted);
}

void SidebarWidgetRecordAV::onRecordButtonClicked()
{
    // m_recording is left alone here and in the two handlers below: it changes in
    // onRecordingStatusChanged, so the palette shows a recording once the recorder reports it.
    if (!m_recording)
        m_recorder.record(true);
}

void SidebarWidgetRecordAV::onStopButtonClicked()
{
    if (m_recording)
        m_recorder.record(false);
}

void SidebarWidgetRecordAV::onSwitchButtonClicked()
{
    // The active slot does not move here. It moves in takeActiveSlot, when the other disk reports
    // that it is recording.
    if (m_recording)
        m_recorder.switchDisk();
}
