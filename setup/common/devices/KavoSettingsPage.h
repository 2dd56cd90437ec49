// The settings page on which device plug-ins edit a connected device: a bar of tab buttons (a
// left and a right group) over a stack of scrollable KavoSettingsTab pages, a dark line and the
// card footer with Cancel, Save and the settings menu. A tab is a column of titled sections with
// their rows and separators, optional headers and a "Jump to" bookmark menu.
//
// Save makes every tab apply its edits and Cancel makes every tab revert them. When a tab has
// handed changes to the device, the page waits for the answers first: a refusal or a missing
// answer keeps the page open with the error shown and the edits kept. Otherwise the page closes
// the connection and emits closePage once the device reports that it is disconnected, or after a
// bounded wait when it never does. A failed Save names the changes that did reach the device.
// When the connection was lost during a Save, the page keeps the edits the device did not take
// for the card to keep on show while it connects again; once the device is back, what it reports
// decides: each change asked for is compared with the value the device reports on the new
// connection (where the tabs do not list their edits, each block the Save sent, key by key), so a
// change it does not hold is never named as taken, nor one it holds as not saved; an edit still on
// show is one that Save sends. Cancel during a Save withdraws every change not yet handed to the device (a
// setting of several blocks partly handed over is completed), waits for the answers to those
// handed over, and says what the device took, refused and was not sent, with the controls
// showing the device's values; the page stays open with that said. Save counts a setting sent as
// several blocks once. Once Cancel is pressed the page takes no edit: its controls are disabled
// while the device is put back (and while a cancelled Save has its answers), and the page says
// so. What a Save's report says the device took (or has, once connected again) stays there: a
// later Cancel or close puts back only the other changes the card made on the device, and the
// note after a cancelled Save names them. The window's close or a termination signal during a
// Save waits for its answers, says on standard error what the Save did and what the card puts
// back, and puts that back as Cancel does. A put-back takes back only the card's own edits: a
// setting the device holds as another client set it since is left and named. What a Cancel
// leaves changed (not put back, left, or never sent back) is named on standard error and in a
// note over the window that stays until it is closed; the window's close or a signal says it on
// standard error only. GUI thread only; widgets belong to their Qt parents.
#pragma once

#include "Block.h"
#include "ProductCard.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class BlockProtocolClient;
class CardFooter;
class CardPopupMenu;
class CardScrollArea;
class CommonDialog;
class ConnectedDevice;
class FlatImageButton;
class KavoCardTabbedPages;
class KavoProductCard;
class KavoSettingsTab;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class SettingsBookmarkButton;

class KavoSettingsPage : public StatusPage {
    Q_OBJECT
public:
    enum Side { Left = 0, Right = 1 };

    // Extra time after the client's answer time-out that the page waits for answers and for
    // the device to report that it is disconnected.
    static constexpr int kWaitMarginMs = 2000;

    KavoSettingsPage(KavoProductCard* card, std::shared_ptr<ConnectedDevice> device);
    ~KavoSettingsPage() override;

    int addTab(KavoSettingsTab* tab, QString title, Side side);
    int numTabs() const;
    KavoSettingsTab* getTab(int index) const;
    KavoSettingsTab* getTab(QString title) const;
    int currentTab() const;
    void selectTab(int index);
    void showTab(QString title, bool visible);

    void setSettingsButtonVisible(bool visible);
    void setSettingsButtonEnabled(bool enabled);
    void clearMenu();
    void addMenuOption(QString const& text, int id);
    void addSeparator();
    void addSubMenu(QMenu* menu);
    void setDeviceHasNoSettings();

    std::shared_ptr<ConnectedDevice> connectedDevice() const { return m_device; }
    KavoCardTabbedPages* tabbedPages() const { return m_tabbedPages; }
    CardFooter* footer() const { return m_footer; }
    // The red line above the footer that tells why Save did not finish; hidden otherwise.
    QLabel* errorLabel() const { return m_errorLabel; }
    // Waiting for the device's answers to the changes of a Save.
    bool isAwaitingAnswers() const { return m_awaitingAnswers; }
    // The connection is being closed; closePage follows.
    bool isClosing() const { return m_closing; }
    // The connection was lost during the last Save: the edits the device did not take are kept
    // on the page for a Save once the device is back.
    bool keepsEditsForRetry() const { return m_lostDuringSave && !m_closing; }
    // From the card while it connects again (lost) and once the device answers again.
    void setConnectionLost(bool lost);
    // The settings whose shown values differ from the device's, as the tabs name them; empty
    // when no tab can tell.
    QStringList unsavedEdits() const;
    // A line of news about the device's settings (a change mended after a lost connection, edits
    // dropped with a rebuilt page), shown with the page's other messages.
    void showNotice(const QString& text);
    // Cancel came during a Save: the page waits for the answers and then says what was taken.
    bool isCancellingSave() const { return m_cancelRequested; }
    // The main window closes: Cancel, and once a Save under way has its answers, the
    // connection closes with the page; what the Save did (taken, refused, not sent) goes to
    // standard error, as no report is left on show.
    void closeWithWindow();
    // The settings whose put-back (by Cancel or a close) the device has not confirmed, as the rows
    // name them: refused, unanswered or not sent when the connection ended, of those the device
    // may hold changed (a change of it was handed to the device and not refused, and no put-back
    // was confirmed since; a setting whose changes the page did not follow counts as changed).
    // Named on standard error when the page closes with any (a put-back left unanswered as not
    // confirmed: it may still reach the device), and on screen after a Cancel: a note over the
    // window that stays until it is closed. Over the network the note follows the device on a
    // connection of its own meanwhile, and names a setting as put back once the device reports
    // the value the put-back sent.
    QStringList notPutBack() const;
    // The settings the put-back left because the device held a value another client set since,
    // not this card's own: named on standard error at once, and with notPutBack on screen.
    QStringList leftAsAnotherClientSet() const { return m_leftAsSet; }
    // Changes handed to the client outside a Save that the connection ended before the device
    // answered them (written or still queued), named as the rows name them.
    QStringList changesLostWithConnection() const { return m_lostChanges; }

    // Test seam: shorter waits for answers and for the disconnection.
    void setWaitTimesForTesting(int answersMs, int disconnectMs);

    // Names the setting a block changes, as the tabs show it; empty for blocks that change no
    // setting (requests, pings), which are not followed.
    using ChangeNamer = std::function<QString(const BlockProtocol::Block&)>;
    // Follows every setting change sent over the client while the page lives, whichever tab or
    // control sent it: Save waits for their answers, and a change refused or left unanswered
    // outside Save is shown at once, below what the last Save that did not finish still says.
    void watchChanges(BlockProtocolClient* client, ChangeNamer namer);
    // Watched changes sent and not yet answered (invokable: the host and its tests reach a
    // plug-in's page by name).
    Q_INVOKABLE int watchedChangesInFlight() const { return m_watched.size(); }
    // The grey line that shows how far a Save got; hidden otherwise.
    QLabel* progressLabel() const { return m_progressLabel; }

public slots:
    virtual void onCancelPressed();
    virtual void onSavePressed();

public:
    // Hooks for derived pages; the base Save and Cancel do not call them.
    virtual void applyChanges() {}
    virtual void recallRemotePreset() {}
    virtual void refreshPage() {}

signals:
    void closePage();
    // Closing: the device answered a block sent before the close (a put-back, or what it follows).
    void closeProgressed();
    void settingsButtonPushed();
    void menuOptionPressed(int id);
    void settingsTabSelected(int index);
    // Save stopped: the device refused a change or did not answer; the edits are kept.
    void saveFailed(const QString& reason);

private slots:
    void onTabChangesSettled();
    void onAnswersTimedOut();
    void onDeviceDisconnected();
    void onDisconnectTimedOut();

private:
    void closeConnection();
    void finishAnswers(const QString& failure);
    void showError(const QString& text);
    void dropRefusal(const QString& reason);
    void emitClosePageOnce();
    void reportPutBack();
    int changesInFlight() const;
    void onChangeAnswered(const QString& refusal);
    void updateProgress();
    void reportAfterReconnect();
    bool tabsListEdits() const;
    QString lostText() const;
    void withdrawUnsent();
    QString cancelReport(const QString& failure) const;
    QString saveReport(const QString& failure) const;
    QStringList unconfirmedShown() const;
    void keepTaken();
    bool mayHold(const QString& caption) const;
    void putBackAndClose();
    QStringList toPutBack() const;
    QStringList namesMayHold(const QStringList& names) const;
    static QString unconfirmedLine(const QStringList& names);
    bool reportedAsSent(const QString& name) const;

    std::shared_ptr<ConnectedDevice> m_device;
    KavoCardTabbedPages* m_tabbedPages;
    CardFooter* m_footer;
    QLabel* m_errorLabel;
    QLabel* m_progressLabel;
    QTimer* m_answerTimer;
    QTimer* m_disconnectTimer;
    QStringList m_refusals;
    QStringList m_taken;  // changes of this Save that the device took
    QStringList m_missed; // changes of this Save refused or unanswered (a setting of several blocks may be both)
    QStringList m_unknown; // changes of this Save written and never answered: the device may hold them
    QStringList m_refused; // changes of this Save the device refused
    QStringList m_named;   // changes of this Save that have a line of their own among the refusals
    QStringList m_notices;
    QHash<QString, int> m_saveOutstanding; // blocks of this Save not yet answered, by setting
    QSet<quint64> m_written;               // watched blocks written and not yet answered
    QSet<quint64> m_saveBlocks;            // watched blocks queued during this Save and not yet answered
    QStringList m_handed;     // changes of this Save with a block written to the device
    QStringList m_completing; // changes partly handed over when Cancel came: the rest went on
    // What this Save asked for: the setting, the tab that shows it and the value it showed.
    struct Asked {
        QString setting;
        QPointer<KavoSettingsTab> tab;
        QVariant value;
    };
    QList<Asked> m_asked;
    QPointer<BlockProtocolClient> m_client;
    bool m_reportPending = false;   // connected again: the report waits for the watched changes
    bool m_cancelRequested = false; // Cancel during Save: waiting for the answers
    bool m_cancelledSave = false;   // the lost Save had been cancelled
    QString m_failure;    // why the last Save did not finish
    QString m_unknownLine; // its line on the changes not known to be taken, until the device answers again
    QString m_cancelLine;  // its last line after a Cancel: what the controls show
    bool m_lostDuringSave = false;
    bool m_connectionLost = false;
    bool m_closeWithWindow = false;
    // Cancel put the edits back: the blocks it queued, and the settings whose put-back failed.
    bool m_puttingBack = false;
    QSet<quint64> m_putBackBlocks;
    // The settings (row captions) a change handed to the device may have left changed, and the
    // captions each watched block written added to them (a refusal takes those back).
    QStringList m_mayHold;
    QHash<quint64, QStringList> m_addedByBlock;
    QStringList m_followed; // the settings of the changes queued outside a put-back
    QStringList m_putBackFailed;
    bool m_putBackReported = false;
    QStringList m_leftAsSet; // settings the put-back left as another client set them
    QString m_leftLine;      // the changes Cancel does not put back, as standard error said
    QPointer<QMainWindow> m_noteWindow;
    QStringList m_lostChanges;
    QHash<quint64, QString> m_watched;
    QHash<quint64, BlockProtocol::Block> m_watchedBlocks;      // the blocks of m_watched
    QHash<QString, QList<BlockProtocol::Block>> m_saveSent;    // the blocks of this Save, by change
    QHash<QString, QList<BlockProtocol::Block>> m_putBackSent; // the blocks of the put-back, by change
    QStringList m_putBackRefused;                              // put-backs the device refused
    QHash<QString, QHash<QString, QString>> m_reported;        // what the device reported on this connection
    int m_saveTotal = 0;
    int m_saveAnswered = 0;
    bool m_awaitingAnswers = false;
    bool m_applying = false;
    bool m_closing = false;
    bool m_closed = false;
};

class KavoTabButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit KavoTabButton(QString caption);
    QString caption() const { return m_caption; }
    QRect textRect() const { return m_textRect; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QRect m_textRect;
};

class KavoCardTabbedPages : public QWidget {
    Q_OBJECT
public:
    KavoCardTabbedPages(QColor colour, QWidget* parent);

    int addTab(KavoSettingsTab* tab, QString const& title, KavoSettingsPage::Side side);
    int numTabs() const;
    KavoSettingsTab* getTab(int index) const;
    KavoSettingsTab* getTab(QString title) const;
    int currentTab() const;
    void selectTab(int index);
    void showTab(QString title, bool visible);

    KavoTabButton* tabButton(int index) const;
    QHBoxLayout* tabBar() const { return m_tabBar; }
    QStackedWidget* pageStack() const { return m_pages; }

signals:
    void tabSelected(int index);

public slots:
    void onButtonClicked(int index);

private:
    int m_currentIndex = 0;
    QButtonGroup* m_buttonGroup;
    QHBoxLayout* m_tabBar;
    QStackedWidget* m_pages;
    int m_leftIndex = 2;
    int m_rightIndex = 3;
};

// A fixed 620 by 18 strip with a 560-pixel line at its bottom, between two sections.
class Separator : public QWidget {
    Q_OBJECT
public:
    explicit Separator(QWidget* parent = nullptr);
    QWidget* line() const { return m_line; }

private:
    QWidget* m_line;
};

class KavoSettingsTab : public QWidget {
    Q_OBJECT
    friend class KavoSettingsPage;

public:
    class Section : public QWidget {
    public:
        explicit Section(const QString& title);
        QList<QWidget*> rows;
        Separator* separator;
    };

    explicit KavoSettingsTab(QWidget* parent);
    ~KavoSettingsTab() override;

    virtual void revertChanges() = 0;
    virtual void applyChanges() = 0;
    // Whether editedSettings tells every edit of the tab and settingValue its values; the settings
    // whose shown values differ from the device's, named as the blocks' change names are (a tab
    // that does not list its edits may still name those it can tell).
    virtual bool listsEdits() const { return false; }
    virtual QStringList editedSettings() const { return {}; }
    // For a tab that lists its edits: the value of a setting as shown, or as the device holds it;
    // invalid when the tab cannot tell.
    virtual QVariant settingValue(const QString& setting, bool onDevice) const
    {
        Q_UNUSED(setting);
        Q_UNUSED(onDevice);
        return {};
    }
    // Puts every control on the device's value without sending anything (after a cancelled Save).
    virtual void showDeviceValues() {}
    // The settings revertChanges sends back to the device (those the tab changed there and has
    // not kept, while the device holds the tab's own value), named as the blocks' change names
    // are; empty when the tab cannot tell.
    virtual QStringList putBackSettings() const { return {}; }
    // The device took these changes of a Save and the page said so: Cancel and the close leave
    // them on the device (a later edit of one puts back what the device took).
    virtual void keepOnDevice(const QStringList& settings) { Q_UNUSED(settings); }
    // Changes the tab made on the device at once that revertChanges leaves there (named on
    // standard error when Cancel or a close puts the rest back), as the rows name them.
    virtual QStringList changesLeftOnDevice() const { return {}; }
    // The settings the last revertChanges did not send back because the device holds a value the
    // card did not ask for (another client set it since): left as that client set them, as the
    // rows name them.
    virtual QStringList leftAsAnotherClientSet() const { return {}; }

    void addHeader(QString const& title, QString const& iconPath, bool withBookmarks);
    void addBookmark(QString const& title);
    Section* addSection(QString const& title);
    FlatImageButton* addSectionButton(QString const& iconPath);
    void addControlRow(QWidget* row);
    QLabel* controlRowLabel(QString const& text, QWidget* parent);
    QWidget* addLabelledControlRow(QString const& title);
    void endSettingsTab();

    void showSection(Section* section, bool visible);
    void updateSectionSeparators();

    QWidget* findRowContaining(QWidget const* widget) const;
    // The caption of the labelled row holding the widget, without its colon; empty for none.
    QString rowCaption(QWidget const* widget) const;
    void showRowContaining(QWidget const* widget, bool visible);
    void enableRowContaining(QWidget const* widget, bool enabled);

    const QVector<Section*>& sections() const { return m_sections; }
    Section* currentSection() const { return m_currentSection; }
    const QVector<QWidget*>& bookmarks() const { return m_bookmarks; }
    SettingsBookmarkButton* bookmarkButton() const { return m_bookmarkButton; }
    CardPopupMenu* bookmarkMenu() const { return m_bookmarkMenu; }
    CardScrollArea* scrollArea() const { return m_scrollArea; }
    QVBoxLayout* contentLayout() const { return m_contentLayout; }
    QVBoxLayout* outerLayout() const { return m_outerLayout; }

    // Changes handed to the device by applyChanges and not yet answered.
    int changesInFlight() const { return m_changesInFlight; }
    // From applyChanges: a value that cannot be sent (an invalid field); Save stops with the
    // reason shown and the edits kept.
    void refuseSave(const QString& reason)
    {
        changeSent();
        changeAnswered(reason);
    }
    // As refuseSave, for the value of one field: the reason goes from the page once the field
    // holds a value it takes.
    void refuseSave(const QString& reason, QLineEdit* field);

public slots:
    void onRaiseBookmarkMenu();
    void onBookmarkSelected(int index);

signals:
    // The last change in flight was answered.
    void changesSettled();
    // The device refused a change or did not answer it.
    void changeRefused(const QString& reason);
    // A change in flight was answered, taken or not.
    void changeAnsweredOne();
    // The field a Save was refused for holds a value it takes now: the reason no longer holds.
    void refusalMended(const QString& reason);

protected:
    // A derived tab counts each change it hands to the device, and reports each answer: an
    // empty refusal means the device took the change.
    void changeSent();
    void changeAnswered(const QString& refusal = QString());

private:
    void dropChangesInFlight() { m_changesInFlight = 0; }

    QVBoxLayout* m_outerLayout;
    CardScrollArea* m_scrollArea;
    QVBoxLayout* m_contentLayout;
    SettingsBookmarkButton* m_bookmarkButton = nullptr;
    CardPopupMenu* m_bookmarkMenu = nullptr;
    QVector<QWidget*> m_bookmarks;
    Section* m_currentSection = nullptr;
    QVector<Section*> m_sections;
    int m_changesInFlight = 0;
};
