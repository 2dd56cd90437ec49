// The Capture Video palette: the lock button starts and stops the capture, the record button
// records, with the running timecode, two level bars, the rotating warnings ("Dropped frame
// detected", "Disk almost full!") and the "Capture Setup" button. Without a usable capture setup it
// shows why instead: the driver software is missing or too old, or no card is there. It knows the
// controller only through a guarded pointer. When the device leaves during a recording, or a
// change of the switcher's video mode stops the capture, the strip says so once the capture has
// stopped (naming the recording's file, whose path is in its tooltip), until the next capture; a
// lost device's saved take is named on the no-device page too. While the selected card is
// unplugged or has no mode for the switcher's video mode, the strip says so, naming the card (an
// unplugged card on the no-device page too, unless that names a take). A take the program stopped
// because the switcher went away is named as a lost device's is, and so is a take the disk filled
// under (once back to capturing; its note says the disk is full, so "Disk almost full!" leaves the
// strip until the next take); a take whose file or folder went away while written says what was
// lost, and a take that did not start says why at once. A take is said to be saved only while its
// file is there. What the controller keeps of the last interruption is shown by a palette made
// after it (the switcher back), until the operator starts the capture or a take again. A take the
// program's end cut, which the start mended or could not mend, is named until the next take
// starts (the whole sentences, with the takes' paths, in the tooltip). While the running take's
// journal cannot be made or written, the strip says the take is at risk (why in the tooltip),
// until the journal recovers or the take ends.
#pragma once

#include "MediaLibState.h"
#include "SidebarWidgetBase.h"

#include <QPointer>
#include <QString>
#include <QUrl>

class CaptureSetupDialog;
class MediaLibController;
class QLabel;
class QStackedWidget;
class SidebarWidgetBorder;
class SidebarWidgetCaptureAnimatedMessages;
class SidebarWidgetCaptureTimeCode;
class SidebarWidgetCaptureVULevel;
class SidebarWidgetPixmapButton;
class StyledPushButton;

class SidebarWidgetCapture : public SidebarWidgetBase {
    Q_OBJECT
public:
    // The maker's support page; %1 takes the language's address fragment.
    static const char* const kSupportAddress;
    // The warnings: 0 dropped frame, 1 disk almost full, 2 the device left during a recording, 3
    // a video mode change stopped the capture, 4 the card is unplugged or has no mode for the
    // switcher's, 5 the switcher went away during a recording, 6 the disk filled during a
    // recording, 7 the recording's file or folder went away, 8 a take did not start, 9 the start
    // mended a take the program's end cut, or could not, 10 the running take's journal fails.
    static constexpr int kDiskLowMessage = 1;
    static constexpr int kDeviceLostMessage = 2;
    static constexpr int kModeChangeMessage = 3;
    static constexpr int kMissingModeMessage = 4;
    static constexpr int kSwitcherLostMessage = 5;
    static constexpr int kDiskFullMessage = 6;
    static constexpr int kFileLostMessage = 7;
    static constexpr int kNotStartedMessage = 8;
    static constexpr int kCutTakeMessage = 9;
    static constexpr int kJournalMessage = 10;

    explicit SidebarWidgetCapture(QWidget* parent = nullptr);
    ~SidebarWidgetCapture() override;

    void connectToModel(MediaLibController* controller);
    void updateWidgetState();
    void record();
    // Whether the record button is lit: while a take is written.
    bool recordLit() const;
    static bool recordLitIn(MediaLibState state);
    static QWidget* createHyperlinkWidget(const QString& text, const QUrl& url, QWidget* parent);

    QStackedWidget* pages() const { return m_pages; }
    QStackedWidget* messagePages() const { return m_messagePages; }
    // The no-device page's line about a take a lost device left.
    QLabel* lostTakeLabel() const { return m_lostTake; }
    StyledPushButton* setupButton() const { return m_setupButton; }
    SidebarWidgetPixmapButton* lockButton() const { return m_lockButton; }
    SidebarWidgetPixmapButton* recordButton() const { return m_recordButton; }
    SidebarWidgetCaptureTimeCode* timeCode() const { return m_timeCode; }
    SidebarWidgetCaptureVULevel* leftLevel() const { return m_left; }
    SidebarWidgetCaptureVULevel* rightLevel() const { return m_right; }
    SidebarWidgetCaptureAnimatedMessages* messages() const { return m_messages; }
    CaptureSetupDialog* setupDialog() const;
    // Why the last capture stopped on its own, until the next one starts.
    QString lastInterruption() const { return m_interruption; }

protected slots:
    void onSelectedDeviceCanBeUsedChanged(bool canBeUsed);
    void onDeviceAdded(long id);
    void onDeviceRemoved(long id);
    void onMediaLibStateChanged(MediaLibState state);
    void onVULevelsChanged(double left, double right);
    void onTimeCodeChanged(QString timeCode);
    void onFrameDropped();
    void onDiskSpaceOk();
    void onDiskSpaceLow();
    void onRecordingInterrupted(QString reason, QString file);
    void onCaptureStoppedByModeChange(QString file, bool recording);
    void onCaptureStoppedBySwitcherLoss(QString file, bool recording);
    void onRecordingStoppedByDiskFull(QString reason, QString file);
    void onRecordingNotFinished(QString reason, QString file);
    void onRecordingFileLost(QString reason, QString file, bool folderGone);
    void onRecordingFileMoved(QString reason, QString file, bool folderMoved);
    void onRecordingNotStarted(QString reason, QString brief);
    void onJournalFailing(QString reason, QString file);
    void onJournalFailingCleared();
    void onSetupBtnClicked();
    void onLockBtnClicked();
    void onRecordBtnClicked();

private:
    SidebarWidgetBorder* m_border;
    QStackedWidget* m_pages;
    StyledPushButton* m_setupButton;
    SidebarWidgetPixmapButton* m_lockButton;
    SidebarWidgetPixmapButton* m_recordButton;
    SidebarWidgetCaptureTimeCode* m_timeCode;
    SidebarWidgetCaptureVULevel* m_left;
    SidebarWidgetCaptureVULevel* m_right;
    SidebarWidgetCaptureAnimatedMessages* m_messages;
    QStackedWidget* m_messagePages;
    // Its Qt parent is the main window's, which may take it down first.
    QPointer<CaptureSetupDialog> m_dialog;
    QPointer<MediaLibController> m_controller;
    QLabel* m_lostTake;
    // Shows the warning of the interruption, once the capture has stopped.
    void showInterruption();
    void clearInterruption();
    // Names the takes the start found cut (the first in the strip), while there are any.
    void showCutTakes();
    // Shows or hides the warning of a card unplugged or without the switcher's mode, as the
    // controller says.
    void showMissingMode();
    // The interruption names a take on the no-device page too (a lost device or switcher).
    bool namesTakeOnNoDevicePage() const;
    // The note of a take the disk filled under: saved, or its file not finished.
    void noteFullDisk(const QString& reason, const QString& file, bool unfinished);
    // The stopped take's file, or a sequence's folder, is there.
    bool takeThere() const;
    // The message with the stopped take's file name fitted in, or `plain` without a file.
    QString withFileName(const QString& pattern, const QString& plain) const;
    // The message with the stopped take's file name fitted in, the file there or not.
    QString fittedFileName(const QString& pattern) const;
    // The take's file or folder went (moved: the file is whole at `file`).
    void noteStoppedFile(const QString& reason, const QString& file, bool folder, bool moved);
    // The reason, and where the recording was saved while its file is there.
    QString savedTo(const QString& reason) const;
    // The interruption ends only a take: it shows once the capture is back to capturing.
    bool endsOnlyTheTake() const;

    QString m_interruption;
    QString m_cutText;    // the strip's line of the cut takes, empty once a take starts
    QString m_cutToolTip; // their sentences with their paths
    QString m_journalToolTip; // why the running take's journal fails, empty while it does not
    QString m_reason; // the interruption's sentence without where the take was saved
    QString m_brief;  // a take not started: why, in a few words
    bool m_folderGone = false;
    bool m_fileMoved = false; // the lost take's file is whole at m_stoppedFile
    bool m_unfinished = false; // the full disk's take could not be finished
    int m_interruptionMessage = kDeviceLostMessage;
    QString m_stoppedFile; // the recording a mode change or a lost device stopped
    bool m_stoppedTake = false; // a mode change stopped a take, not only the input
};
