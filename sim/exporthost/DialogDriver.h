// Works the plug-in's modal export dialog the way a user would, from the host's main thread while
// the dialog's modal loop runs: finds the dialog among the top-level widgets, runs a list of steps
// (each waits for its condition within a deadline) with QTest, and closes every error box it sees,
// keeping their titles and texts. A step that times out is recorded and the dialog is closed. A
// slot or mode row the connected switcher does not offer is refused: the steps end there, the
// dialog is closed before anything is exported, and refusals() names the value.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace exporthost {

class DialogDriver : public QObject {
    Q_OBJECT
public:
    struct Step {
        QString what;
        std::function<bool(DialogDriver&)> done; // true when the step is complete
        int timeoutMs;
    };

    DialogDriver();
    ~DialogDriver() override;

    void add(const QString& what, std::function<bool(DialogDriver&)> done, int timeoutMs = 15000);
    // Starts ticking on the current thread's event loop (the dialog's modal loop included).
    void start();

    // Common steps.
    void waitForConnected(int timeoutMs = 15000);
    void setAddress(const QString& text); // replaces the field's text in one change
    // Once connected: refused when the slot list or the enabled rows lack it.
    void chooseSlot(int slot);
    void chooseMode(int row);
    void setPremultiply(bool on);
    void pressExport();
    void pressClose();
    void waitForErrorBoxes(int count, int timeoutMs = 15000);
    // After pressExport: the plug-in closes its dialog once the still is stored, or the upload
    // ends without one (its spinner stops, after any error box).
    void waitForExportEnd(int timeoutMs = 60000);
    void pressCloseIfOpen();

    // The dialog and its controls (null while not shown).
    QDialog* panel() const;
    template <class T>
    T* control(const char* name) const;
    bool connectedState() const;

    bool finished() const { return m_finished; }
    const QStringList& failures() const { return m_failures; }
    const QStringList& refusals() const { return m_refusals; }
    const std::vector<std::pair<QString, QString>>& errorBoxes() const { return m_errorBoxes; }
    // Show and hide events of the connection spinner, in order ("show", "hide").
    const QStringList& spinnerEvents() const { return m_spinnerEvents; }
    bool autoCloseErrors = true;
    // The export ended with the dialog closed by the plug-in (waitForExportEnd).
    bool exportStored() const { return m_exportStored; }
    // The address field's text when the dialog first showed (the address it connects to first).
    const QString& addressAtOpen() const { return m_addressAtOpen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void tick();

private:
    // Ends the steps without a failure and closes the dialog; `why` names the value.
    void refuse(const QString& why);

    QTimer m_timer;
    std::vector<Step> m_steps;
    size_t m_current = 0;
    qint64 m_stepStarted = 0;
    qint64 m_finishedAt = 0;
    static constexpr qint64 kLeftOpenMs = 90000;
    bool m_finished = false;
    QStringList m_failures;
    QStringList m_refusals;
    std::vector<std::pair<QString, QString>> m_errorBoxes;
    QStringList m_spinnerEvents;
    QPointer<QWidget> m_watchedSpinner;
    bool m_exportStored = false;
    QString m_addressAtOpen;
};

template <class T>
T* DialogDriver::control(const char* name) const
{
    QDialog* p = panel();
    return p ? p->template findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

} // namespace exporthost
