// The Quadrel tab: one cell per disk-recorder slot of the switcher, four to a page with a pager. In
// a cell the operator enters the recorder's address and connects (sent at once as "CXMS" with mask
// 1), and picks the input, auto roll and its offset, which wait for Save and are sent only where
// they differ from the switcher's last report, each as its own "CXMS"; Save also sends an address
// typed but not connected. After a Save the cell shows the switcher's values and follows its
// reports; a value sent that the switcher has not reported back within the time limit is named in
// the message. An input, auto roll or offset the operator has changed and not saved stays as the
// operator set it when the recorder reports another value (another program's Save, say), and so
// does an address typed and neither connected nor saved; Cancel shows the recorder's values again.
// An address left incomplete is not sent: Save names it and the field keeps it until it is edited
// or Cancel shows the recorder's address. The cell shows the
// connection state with a picture, a spinner while connecting and a message, and which disk is
// active. Reports arrive through APIQuadrelCallback; Cancel replays them.
//
// A recorder still connecting when the time limit passes after the last connecting or address
// report is shown as failed; in-use and duplicate-address errors show at once. The replays of
// Cancel keep the cell's connecting period and what it concluded; binding starts a period. Cells
// beyond the recorders are disabled.
#pragma once

#include "APIDiskRecorder.h"
#include "COMPtr.h"
#include "SwitcherDialog.h"
#include "StyledWidgets.h"
#include "SwitcherPixmap.h"

#include <QList>
#include <QStringList>
#include <QMap>
#include <QPainterPath>
#include <QPointer>
#include <QConicalGradient>
#include <QSharedPointer>
#include <QTimer>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

class IPAddressEdit;
class QLabel;
class QStackedWidget;
class StyledCheckBox;
class StyledIntegerSpinBox;
class StyledLabel;
class StyledPushButton;
class SwitcherExternalInputComboBox;
class SwitcherPager;

// A ring whose bright part turns once a second. All icons follow one animation, owned by the
// application object; an icon follows it only while visible.
class SettingsQuadrelLoadingIcon : public QWidget {
    Q_OBJECT
public:
    explicit SettingsQuadrelLoadingIcon(QWidget* parent);
    static QVariantAnimation* animation() { return s_animation.data(); }
    bool isFollowingAnimation() const { return static_cast<bool>(m_follow); }

public slots:
    void setAngle(const QVariant& value);

protected:
    void drawingSetup();
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QPointer<QVariantAnimation> s_animation;
    QConicalGradient m_gradient;
    QPainterPath m_clip;
    QMetaObject::Connection m_follow;
};

class SettingsQuadrelCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kConnectingTimeLimitMs = 5000;

    SettingsQuadrelCell(int number, QWidget* parent, int connectingTimeLimitMs = kConnectingTimeLimitMs);
    ~SettingsQuadrelCell() override;

    void setQuadrel(IVynSwitcherQuadrel* quadrel, IVynSwitcher* switcher);
    void applyChanges();
    void resetChanges();
    void updateConnectionStateUI();
    void flush();
    bool isBound() const { return static_cast<bool>(m_quadrel); }
    // What Save cannot send as the controls stand, each with its reason; empty when it can.
    QStringList unsendable() const;

    // The controls, for the program's tests.
    QLabel* title() const { return m_title; }
    IPAddressEdit* addressField() const { return m_address; }
    StyledPushButton* connectButton() const { return m_connect; }
    SwitcherExternalInputComboBox* inputMenu() const { return m_input; }
    StyledCheckBox* autoRollBox() const { return m_autoRoll; }
    // What the recorder last reported, which Save compares the controls with.
    uint32_t reportedAddress() const { return m_reportedAddress; }
    VynSwitcherInputId reportedInput() const { return m_reportedInput; }
    bool reportedAutoRoll() const { return m_reportedAutoRoll; }
    uint16_t reportedDelay() const { return m_reportedDelay; }
    StyledIntegerSpinBox* offsetBox() const { return m_offset; }
    QLabel* offsetLabel() const { return m_offsetLabel; }
    QLabel* framesLabel() const { return m_framesLabel; }
    QLabel* statePicture() const { return m_statePicture; }
    SettingsQuadrelLoadingIcon* connectingIndicator() const { return m_loading; }
    QLabel* message() const { return m_message; }
    QLabel* diskPicture() const { return m_disk; }
    // Which picture each label shows: "ok", "noremote", "warning"; "disk1", "disk2", "nodisk",
    // "disabled".
    QString statePictureName() const { return m_statePictureName; }
    QString diskPictureName() const { return m_diskPictureName; }
    QTimer* connectingTimer() { return &m_timeout; }

public slots:
    void setNetworkAddress(uint32_t address);
    void setActiveSlot(int32_t slot);
    void setSwitcherInput(VynSwitcherInputId inputId);
    void setAutoRollOnTake(bool autoRoll);
    void setAutoRollOnTakeFrameDelay(uint32_t frameDelay);
    void onConnectionStatusChanged(VynSwitcherQuadrelConnectionStatus newStatus);
    void onErrorOccurred(VynSwitcherQuadrelErrorType error);
    void onNetworkAddressChanged();
    void onConnectClicked();
    void onAutoRollToggled(bool checked);
    void onConnectionTimeout();
    void onConnectionStarted();

private:
    // The values Save and Connect send, each watched until the switcher reports it back.
    enum Field { AddressField = 0, InputField, AutoRollField, DelayField, FieldCount };
    struct Sent {
        bool pending = false; // waiting for the switcher's report
        bool noted = false;   // named as not taken, until a report shows it taken after all
        qint64 value = 0;
    };

    uint32_t status() const;
    void restartConnecting();
    void showStatePicture(const QString& name);
    void send(Field field, qint64 value);
    qint64 reportedValue(Field field) const;
    static QString notTakenText(Field field, qint64 value);
    // Ends the watch of every value the switcher now holds; with `timedOut`, names the others.
    void checkTaken(bool timedOut);
    void showReportedValues(bool address);
    // Writes a reported address into the field; a text other than the last one so written is
    // the operator's.
    void showAddress(const QString& text);
    // The input the menu shows for a reported one: 0 for none or one the menu does not list.
    VynSwitcherInputId shownFor(VynSwitcherInputId input) const;
    QString incompleteAddressText() const;

    Sent m_sent[FieldCount];
    QMap<int, QString> m_notTaken; // by field: what the message says the switcher did not take
    QString m_incompleteAddress;   // the text Save named as incomplete, while the field holds it
    QString m_addressShown;        // the address text last shown from the switcher (or sent)
    QTimer m_takenTimeout;

    SwitcherPixmap m_okPix;
    SwitcherPixmap m_noRemotePix;
    SwitcherPixmap m_warningPix;
    COMPtr<IVynSwitcherQuadrel> m_quadrel;
    QSharedPointer<APIQuadrelCallback> m_callback;
    // What the cell has had reported, which a Save compares with: the library may already hold a
    // newer value whose report has not reached the cell.
    uint32_t m_reportedAddress = 0;
    VynSwitcherInputId m_reportedInput = 0;
    bool m_reportedAutoRoll = false;
    uint16_t m_reportedDelay = 0;
    bool m_replaying = false; // the reports replayed show over the operator's changes
    bool m_failed = false;
    bool m_inUse = false;
    bool m_duplicateAddress = false;
    QTimer m_timeout;

    QLabel* m_title;
    QLabel* m_statePicture;
    SettingsQuadrelLoadingIcon* m_loading;
    IPAddressEdit* m_address;
    StyledPushButton* m_connect;
    QLabel* m_disk;
    SwitcherExternalInputComboBox* m_input;
    StyledLabel* m_message;
    StyledCheckBox* m_autoRoll;
    QLabel* m_offsetLabel;
    StyledIntegerSpinBox* m_offset;
    QLabel* m_framesLabel;
    QString m_statePictureName;
    QString m_diskPictureName;
};

class SettingsPageQuadrels : public TabbedDialogPage {
    Q_OBJECT
public:
    explicit SettingsPageQuadrels(QWidget* parent,
                                  int connectingTimeLimitMs = SettingsQuadrelCell::kConnectingTimeLimitMs);
    ~SettingsPageQuadrels() override;

    void setSwitcher(IVynSwitcher* switcher) override;
    void createLayout(QWidget* page, int pageIndex);

    const QList<SettingsQuadrelCell*>& cells() const { return m_cells; }
    // What Save cannot send in any cell; the dialog stays open on the tab while it is not empty.
    QStringList unsendable() const;
    // Turns to the page of the first cell with a value Save cannot send.
    void showFirstUnsendable();
    QStackedWidget* pages() const { return m_pages; }
    SwitcherPager* pager() const { return m_pager; }

public slots:
    void applyChanges() override;
    void cancelChanges() override;

private:
    QStackedWidget* m_pages;
    SwitcherPager* m_pager;
    QList<SettingsQuadrelCell*> m_cells;
    int m_timeLimit;
};
