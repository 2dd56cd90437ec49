// Every warning, error and confirmation of the control program: a small frameless modal dialog
// with an icon, a title, a description and at most two buttons, built by id from one catalogue.
// Callers run exec(), take 1 as the accepting button and delete the popup; what the show does not
// need is shown passive instead, blocking nothing and leaving the keyboard where it is.
#pragma once

#include "SwitcherDialog.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QVector>

class QHBoxLayout;
class QLabel;
class StyledPushButton;

class PopupDialog : public SwitcherFramelessDialog {
    Q_OBJECT
public:
    enum Id {
        ApplySettingsToAllCameras = 0,
        CannotWriteCaptureFile,
        NoSpaceForMacro,
        DeleteMacro,
        InstallMissingComponents,
        CaptureAborting,
        ClipTooBig,
        ChangeLanguage,
        ChangeLanguageWhileRecording,
        ProfileWrongProduct,
        ProfileWrongFile,
        ProfileWrongVersion,
        ProfileRestoreVideoModeReboot,
        ChangeVideoMode,
        ChangeVideoModeReboot,
        ChangeMediaPoolSplit,
        QuicktimeRequired,
        ExitingWillStopRecording,
        DisconnectingWillStopRecording,
        ExitingWillStopProfileSave,
        DisconnectingWillStopProfileSave,
        SwitcherRequiresUpdate,
        ResetSourceNames,
        SetupUtilityUnableToLaunch,
        CannotResolveIPAddress,
        CannotImportStreamingSettings,
        RemoveAllImportedSettings,
        RecordingWarning,
        StreamingWarning,
        RecordingAndStreamingWarning,
        Count
    };

    static const char* const kRedIcon;   // ":/Common_icon_warning_red.png"
    static const char* const kWhiteIcon; // ":/Common_icon_warning_white.png"

    // An empty button text means no such button.
    PopupDialog(QWidget* parent, const QString& iconPath, const QString& title, const QString& description,
                const QString& acceptText, const QString& rejectText);
    ~PopupDialog() override;

    // Every id but 6, 9 and 22; null for those and for ids outside the catalogue. A popup of the
    // catalogue is named after its entry in s_popupNames.
    static PopupDialog* createDialog(int id, QWidget* parent);
    // Ids 6, 9 and 22, which carry `text`; null for every other id.
    static PopupDialog* createDialog(int id, const QString& text, QWidget* parent);
    // Entry 25, its description followed by `reason` (why the file failed) when one is given.
    static PopupDialog* createStreamingImportDialog(const QString& reason, QWidget* parent);
    // Null when neither is set; otherwise entry 27, 28 or 29.
    static PopupDialog* createRecordingStreamingWarningDialog(bool recording, bool streaming, QWidget* parent);
    // Rejects every visible popup.
    static void closeAll();
    // The window a popup built for `parent` is given: the first window up the parent chain, or
    // without a parent the main window.
    static QWidget* getTopWindow(QWidget* parent);

    // Shows a rich-text description in place of the plain one.
    void setRichText(const QString& text);
    // Shows the popup beside the window without taking the keyboard or blocking the window: for
    // what the show does not need. Its buttons still take clicks.
    void showPassive();
    bool isPassive() const { return m_passive; }

    static const QList<PopupDialog*>& dialogs() { return s_dialogs; }
    static const char* const s_popupNames[Count];

    const QString& title() const { return m_title; }
    const QString& description() const { return m_description; }
    const QVector<StyledPushButton*>& buttons() const { return m_buttons; }
    QRect titleRect() const { return m_titleRect; }
    QRect descriptionRect() const { return m_descriptionRect; }
    // How the description is laid out in its rectangle.
    static constexpr int kDescriptionFlags = Qt::TextWordWrap;
    QLabel* descriptionLabel() const { return m_descriptionLabel; }
    QHBoxLayout* buttonLayout() const { return m_buttonLayout; }
    int textLeft() const { return m_textLeft; }
    int textWidth() const { return m_textWidth; }
    static QPoint iconPosition();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintFace(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    virtual void adjustDescriptionRect(const QString& text);

private:
    static PopupDialog* createTextDialog(int id, const QString& text, QWidget* parent);

    static QList<PopupDialog*> s_dialogs;

    SwitcherPixmap m_icon;
    QString m_title;
    SwitcherFont m_titleFont;
    QRect m_titleRect;
    QString m_description;
    QLabel* m_descriptionLabel;
    SwitcherFont m_descriptionFont;
    QRect m_descriptionRect;
    QVector<StyledPushButton*> m_buttons;
    int m_textWidth = 0;
    int m_textLeft = 0;
    bool m_passive = false; // shown by showPassive()
    QHBoxLayout* m_buttonLayout = nullptr;
};
