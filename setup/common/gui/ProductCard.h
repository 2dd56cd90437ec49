// The product card laid over the main window when one device is opened: a translucent veil with a
// white 620-pixel body (centred, 20 pixels from the top and bottom) holding the dark header with
// the device's model and name and a stack of pages; the status pages shown in that stack; and the
// separators, scroll area and firmware row that settings tabs place on cards.
//
// Cards and their pages live on the GUI thread in Qt parent trees; a card deletes itself when
// closed. Device-supplied text is always shown as plain text.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

class BusyButton;
class CardPushButton;
class QMainWindow;
class QScrollBar;
class QStackedWidget;
class SecretButton;
class VisibleDevice;

class ProductCardBase : public QFrame {
    Q_OBJECT
public:
    explicit ProductCardBase(QMainWindow* mainWindow);
    void resizeToMainWindow();
    QWidget* body() const { return m_body; }
    // Follows resizes of the card's top-level window; never consumes the event.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // The main window closes: the card puts back on the device what its page changed and not
    // saved, as its Cancel does, and closes once that is done. By default it closes at once.
    // Called by name, so that a card of any plug-in is reached.
    virtual void closeWithWindow();

signals:
    // Closing with the window: the device answered a block of the put-back, so the close is
    // under way. Connected by name, as closeWithWindow is called.
    void closeProgressed();

private:
    QWidget* m_body;
};

// A label that draws its text elided at the right when it does not fit. Plain text only.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, QFont font, QColor colour, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CardHeader : public QWidget {
    Q_OBJECT
public:
    CardHeader(VisibleDevice* device, QColor colour, QWidget* parent);
    void display(VisibleDevice* device);

    ElidedLabel* modelLabel() const { return m_modelLabel; }
    ElidedLabel* nameLabel() const { return m_nameLabel; }
    QLabel* iconLabel() const { return m_iconLabel; }
    SecretButton* secretButton() const { return m_secret; }

signals:
    void showEasterEgg();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ElidedLabel* m_modelLabel;
    ElidedLabel* m_nameLabel;
    QLabel* m_iconLabel;
    SecretButton* m_secret;
};

class ProductCard : public ProductCardBase {
    Q_OBJECT
public:
    ProductCard(VisibleDevice* device, QMainWindow* mainWindow, QColor accentColour);

    int addPage(QWidget* page);
    void showPage(QWidget* page);
    void refreshHeader(VisibleDevice* device);
    // What a page built after a lost connection says of the edits that went with the page
    // before (the settings as their rows name them).
    static QString droppedEditsNotice(const QStringList& settings);
    CardHeader* header() const { return m_header; }
    QStackedWidget* pages() const { return m_pages; }

protected:
    // Keeps the names of a page's unsaved edits for the next page, which names them.
    void keepDroppedEdits(const QStringList& settings);
    // The notice for the next page of the edits kept (empty without any); they are forgotten.
    QString takeDroppedEditsNotice();

protected slots:
    virtual void onShowProductEasterEgg();

private:
    CardHeader* m_header;
    QStackedWidget* m_pages;
    QStringList m_droppedEdits; // edits of pages that went with a lost connection
};

class StatusPage : public QWidget {
    Q_OBJECT
public:
    explicit StatusPage(QWidget* parent);
};

class ConnectingStatusPage : public StatusPage {
    Q_OBJECT
public:
    explicit ConnectingStatusPage(QWidget* parent);
    void setMessage(QString message);
    QLabel* messageLabel() const { return m_messageLabel; }
    BusyButton* busyButton() const { return m_busyButton; }
    CardPushButton* cancelButton() const { return m_cancel; }

signals:
    void connectionCancelled();

private:
    BusyButton* m_busyButton;
    QLabel* m_messageLabel;
    CardPushButton* m_cancel;
};

class NeedingFirmwareUpdateStatusPage : public StatusPage {
    Q_OBJECT
public:
    explicit NeedingFirmwareUpdateStatusPage(QWidget* parent);

signals:
    void updateRequested();
    void updateDeclined();
};

class CardSeparator : public QWidget {
    Q_OBJECT
public:
    CardSeparator(QColor colour, QWidget* parent);
};

class CardSeparatorDark : public CardSeparator {
    Q_OBJECT
public:
    explicit CardSeparatorDark(QWidget* parent);
};

class CardSeparatorLight : public CardSeparator {
    Q_OBJECT
public:
    explicit CardSeparatorLight(QWidget* parent);
};

class CardScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit CardScrollArea(QWidget* parent);
    void rescaleScrollBar();
    QScrollBar* overlayBar() const { return m_overlayBar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollBar* m_overlayBar;
};

class FirmwareUpdateRow : public QFrame {
    Q_OBJECT
public:
    FirmwareUpdateRow(QString currentVersion, QString availableVersion, bool updateAvailable, bool incompatible,
                      QWidget* parent);

signals:
    void updateFirmware();
};
