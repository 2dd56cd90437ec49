// Adding a device by its IPv4 address: unicast DNS-SD questions sent straight to the address,
// first for the default service type, then for each type the families browse, until one answers.
// The answer is handed to the main window as if browsing had found it; when no family takes it
// (a product the plug-ins do not support), the dialog says so and stays open.
#pragma once

#include "AppSettingsStore.h"
#include "BonjourDevice.h"
#include "CommonDialog.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>

class BonjourInfoQuery;
class BusyButton;
class CardPushButton;
class DialogLineEdit;
class Family;
class QLabel;
class QMainWindow;

class AddByIpAddressDialog : public AdminUtilityDialog {
    Q_OBJECT
public:
    enum State { EnterAddress = 0, Checking = 1, NotFound = 2, NotSupported = 3 };

    explicit AddByIpAddressDialog(QMainWindow* mainWindow);

    void setState(State state);
    QString address() const;
    // Why the text is not a whole IPv4 address in strict dotted decimal; empty when it is one.
    static QString addressProblem(const QString& text);
    // Why the field's text cannot be searched; empty when Add (or Return in the field) may search
    // it. The field is marked and Add disabled while it is not empty.
    QString addressRefusal() const;
    // What is shown under the field and as its tooltip: a keystroke or paste refused since the
    // text last changed (the text stays as it was), else addressRefusal().
    QString addressNote() const;
    // Shows the reason under the field, in as many lines as it takes.
    void showReason(const QString& text);
    QLabel* reasonLabel() const { return m_reasonLabel; }
    bool addressMarked() const { return m_marked; }
    // The field takes the keyboard focus with its text selected: what is typed replaces it.
    void focusAddress();

    DialogLineEdit* lineEdit() const { return m_lineEdit; }
    CardPushButton* addButton() const { return m_addButton; }
    CardPushButton* cancelButton() const { return m_cancelButton; }
    CardPushButton* closeButton() const { return m_closeButton; }
    BusyButton* busyButton() const { return m_busyButton; }
    QWidget* entryRow() const { return m_entryRow; }
    QWidget* checkingRow() const { return m_checkingRow; }
    QWidget* failedRow() const { return m_failedRow; }
    QWidget* unsupportedRow() const { return m_unsupportedRow; }
    QWidget* buttonsRow() const { return m_buttonsRow; }
    QWidget* closeRow() const { return m_closeRow; }

public slots:
    void checkAddressValid();
    void onCloseClicked();

signals:
    void addDevice();
    void addCancelled();
    void closeClicked();

protected:
    // Escape cancels the entry or the search, and closes a result.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Refused { Nothing, Keystroke, Paste };

    QWidget* m_entryRow;
    QWidget* m_checkingRow;
    QWidget* m_failedRow;
    QWidget* m_unsupportedRow;
    QWidget* m_buttonsRow;
    QWidget* m_closeRow;
    DialogLineEdit* m_lineEdit;
    CardPushButton* m_addButton;
    CardPushButton* m_cancelButton;
    CardPushButton* m_closeButton;
    BusyButton* m_busyButton;
    QLabel* m_reasonLabel;
    QString m_plainStyle;
    // The field's text as of its last change. The edit signals a refusal while it still holds the
    // refused text, and then puts this text back (a text set by the program is kept and changes).
    QString m_shownText;
    Refused m_refused = Refused::Nothing; // since the text last changed or the state was set
    QString m_refusedPaste;               // the text of a refused paste
    bool m_marked = false;
};

class AddByIpAddressController : public QObject {
    Q_OBJECT
public:
    static constexpr int kQueryTimeoutMs = 2000;

    AddByIpAddressController(QMainWindow* window, const QVector<Family*>& families);
    ~AddByIpAddressController() override;

    void raiseDialog();
    void startBonjourQuery(QString serviceType);
    void cleanUp();

    AddByIpAddressDialog* dialog() const { return m_dialog; }
    bool queryPending() const { return m_query != nullptr; }
    // Per-query time-out; tests shorten it.
    void setQueryTimeout(int ms) { m_timeoutMs = ms; }
    // Offers an answer to the families; false when none of them takes it.
    void setArrivalHandler(std::function<bool(const BonjourInfo&)> handler) { m_arrival = std::move(handler); }

public slots:
    void onAdd();
    void onBusyCancelled();
    void onClosed();
    // Posted from the library's thread; a result of an earlier query (its generation) is ignored.
    Q_INVOKABLE void onBonjourInfoQueryReceived(bool success, quint64 generation);

signals:
    void deviceAddedByIP(const BonjourInfo& info);

private:
    void dropQuery();

    const QVector<Family*>& m_families;
    QMainWindow* m_window;
    AddByIpAddressDialog* m_dialog = nullptr;
    BonjourInfoQuery* m_query = nullptr;
    int m_subscription = -1;
    QSet<QString> m_typesToTry;
    std::function<bool(const BonjourInfo&)> m_arrival;
    quint64 m_generation = 0;
    int m_timeoutMs = kQueryTimeoutMs;
};
