// The overlay dialogs of the setup side: a translucent veil over the whole main window with a
// white, rounded frame centred on it (AdminUtilityDialog), filled by CommonDialog with a title
// bar, one or two texts and one button row (one button, two buttons, a progress bar or a busy
// button). The frame grows to fit its texts and re-centres on every change and every resize of
// the main window. Texts are rich text: callers escape device-supplied text (toHtmlEscaped).
// GUI thread only.
#pragma once

#include <QFrame>
#include <QString>

class BusyButton;
class CardPushButton;
class QLabel;
class QMainWindow;
class QProgressBar;

class AdminUtilityDialog : public QFrame {
    Q_OBJECT
public:
    explicit AdminUtilityDialog(QMainWindow* mainWindow);
    void positionOverMainWindow();
    QFrame* frame() const { return m_frame; }

protected slots:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    QFrame* m_frame;
};

class CommonDialog : public AdminUtilityDialog {
    Q_OBJECT
public:
    CommonDialog(const QString& title, QMainWindow* mainWindow);

    void showTitleText(const QString& text);
    void showOneText(const QString& text);
    void showTwoTexts(const QString& heading, const QString& body);
    void showOneButton(const QString& text);
    void showTwoButtons(const QString& noText, const QString& yesText);
    void showProgressBar();
    void showBusyButton();
    void hideButtons();

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* headingLabel() const { return m_headingLabel; }
    QLabel* bodyLabel() const { return m_bodyLabel; }
    QLabel* textLabel() const { return m_textLabel; }
    CardPushButton* cancelButton() const { return m_cancelButton; }
    CardPushButton* saveButton() const { return m_saveButton; }
    CardPushButton* closeButton() const { return m_closeButton; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QLabel* progressLabel() const { return m_progressLabel; }
    BusyButton* busyButton() const { return m_busyButton; }

public slots:
    void setProgress(int percent);

signals:
    void yesClicked();
    void noClicked();
    void closeClicked();
    void linkActivated(QString link);

private:
    int fitLines(QLabel* label, int lineHeight);
    void alignBottom(int y);
    void showButtonRow(bool cancel, bool save, bool close, bool progress, bool busy);

    QFrame* m_titleBar;
    QLabel* m_titleLabel;
    QLabel* m_headingLabel;
    QLabel* m_bodyLabel;
    QLabel* m_textLabel;
    CardPushButton* m_cancelButton;
    CardPushButton* m_saveButton;
    CardPushButton* m_closeButton;
    QProgressBar* m_progressBar;
    QLabel* m_progressLabel;
    BusyButton* m_busyButton;
    bool m_indeterminate = false;
};
