// The "Capture Setup" dialog: capture device, video capture format, quality and target file of
// local recording. Every change goes to the controller at once; "Select" stores the settings,
// "Cancel" puts the controller back as it was when the dialog was filled. A capture running when
// the dialog opens is stopped while it is open and started again on either button. Cancel puts
// back the card chosen at opening also when it cannot be used. The device list follows the cards
// and the video mode while the dialog is open. While the selected card is unplugged or has no mode
// for the switcher's video mode, the dialog shows the card, format and file as they are,
// disabled, with a note saying which; the other cards can be picked. A stored card not plugged in
// since start-up is listed and shown so too. No card or mode change alters what a field shows
// for the operator: a file name being typed stays, and nothing is taken from a field that is
// being disabled. Select refuses a file with no folder or no name, with a note, and stores
// nothing then; the name keeps its dots, only the format's extension is taken off. Closed by
// neither button (hidden, or deleted with its palette when the switcher goes) is a Cancel. The
// notes wrap and the dialog grows to show them whole.
#pragma once

#include "MediaLibController.h"
#include "StyledWidgets.h"
#include "SwitcherDialog.h"
#include "SwitcherPixmap.h"

#include <QPointer>
#include <QString>

class QLabel;
class SidebarWidgetComboBox;
class SidebarWidgetSpinBox;
class StyledLabel;

// A styled push button without text that draws its pixmap centred.
class ButtonWithIcon : public StyledPushButton {
    Q_OBJECT
public:
    ButtonWithIcon(const SwitcherPixmap& pixmap, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SwitcherPixmap m_pixmap;
};

class CaptureSetupDialog : public SwitcherDialog {
    Q_OBJECT
public:
    static constexpr int kSliderWidth = 158;
    static constexpr int kSliderHeight = 25;

    CaptureSetupDialog(MediaLibController* controller, QWidget* parent);
    ~CaptureSetupDialog() override;

    void populate();

    SidebarWidgetComboBox* deviceBox() const { return m_deviceBox; }
    SidebarWidgetComboBox* formatBox() const { return m_formatBox; }
    StyledSlider* qualitySlider() const { return m_qualitySlider; }
    SidebarWidgetSpinBox* qualityField() const { return m_qualityField; }
    StyledLineEdit* fileField() const { return m_fileField; }
    ButtonWithIcon* browseButton() const { return m_browseButton; }
    // The note shown while the selected card is unplugged or has no mode for the switcher's, or
    // while a format stands in for the operator's.
    QLabel* modeNote() const { return m_modeNote; }
    bool resumeCapture() const { return m_resume; }

protected slots:
    void onDeviceSelected(int index);
    void onFormatSelected(int index);
    void qualitySliderChanged();
    void qualitySpinnerChanged();
    void fileNameChanged();
    void doFileBrowse();
    void onRejected();
    void onAccepted();
    void setFileName(QString name);
    void onButtonClicked(int id);
    // A device came or went, or the selected one became usable or unusable (a video mode change),
    // while the dialog is open: the list and the controls follow, a name being typed stays.
    void onDevicesChanged();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The device box from the device list, each device enabled when it can be used, the selected
    // one current; true when the list holds only an excluded device.
    bool fillDeviceBox();
    void readDeviceProperties();
    void readCaptureFileName();
    void setCaptureFileName(const QString& name);
    // The file field's text differs from what the dialog last put there: the operator's.
    bool fileNameTyped() const { return m_fileField->text() != m_shownFileName; }
    // The text names a file: an absolute folder and a project name.
    bool namesFile(const QString& text) const;
    // Why the text's name cannot be taken (control characters, too long), empty when it can.
    QString nameProblem(const QString& text) const;
    void showFileNote(const QString& text);
    void setControlsEnabled(bool enabled);
    void setDeviceControlsEnabled(bool enabled);
    // Cancel: the controller back to the choice of the filling, the capture started again with
    // resume.
    void putBack(bool resume);

    QPointer<MediaLibController> m_controller;
    StyledLabel* m_deviceLabel;
    SidebarWidgetComboBox* m_deviceBox;
    StyledLabel* m_formatLabel;
    SidebarWidgetComboBox* m_formatBox;
    StyledLabel* m_qualityLabel;
    StyledSlider* m_qualitySlider;
    SidebarWidgetSpinBox* m_qualityField;
    StyledLabel* m_fileLabel;
    StyledLineEdit* m_fileField;
    ButtonWithIcon* m_browseButton;
    QLabel* m_modeNote;
    QLabel* m_fileNote;
    QString m_shownFileName; // what readCaptureFileName last put in the file field
    // What Cancel puts back: the choice when the dialog was filled.
    MediaLibController::Choice m_saved;
    bool m_resume = false;
    // Shown and not yet closed by Select or Cancel.
    bool m_open = false;
    bool m_ending = false; // in done(): Select or Cancel
};
