/*
 * A timer drives a queue of steps against the export dialog, so the calls that add steps only
 * record work, and the clicks and checks happen later, inside the event loop that runs the dialog.
 * Each tick first attaches to the connection spinner, then collects new error boxes, and then
 * tries the current step once. A step that returns false is tried again on the next tick until its
 * deadline passes. Completion, refusal and timeout all end in m_finished, after which no step
 * runs, but ticks go on to handle late error boxes and a panel that stays open.
 */
#include "DialogDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace exporthost {

DialogDriver::DialogDriver()
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &DialogDriver::tick);
}

DialogDriver::~DialogDriver() = default;

void DialogDriver::add(const QString& what, std::function<bool(DialogDriver&)> done, int timeoutMs)
{
    m_steps.push_back(Step{what, std::move(done), timeoutMs});
}

// The first step's deadline counts from this call, not from the dialog's appearance, so time spent
// opening the dialog uses up part of it.
void DialogDriver::start()
{
    m_current = 0;
    m_stepStarted = QDateTime::currentMSecsSinceEpoch();
    m_timer.start();
}

QDialog* DialogDriver::panel() const
{
    // A hidden panel counts as absent. Steps rely on this both to wait for the dialog to appear
    // and to notice that it has closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("exportPanel") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

bool DialogDriver::connectedState() const
{
    QDialog* p = panel();
    auto* exportButton = control<QPushButton>("exportButton");
    auto* spinner = control<QProgressBar>("progressIndicator");
    return p && exportButton && spinner && exportButton->isEnabled() && spinner->isHidden() &&
           p->windowTitle() == QLatin1String("IXOR Switcher Media Pool");
}

void DialogDriver::waitForConnected(int timeoutMs)
{
    add("connected", [](DialogDriver& d) { return d.connectedState(); }, timeoutMs);
}

void DialogDriver::setAddress(const QString& text)
{
    add("address " + text, [text](DialogDriver& d) {
        auto* field = d.control<QLineEdit>("addressTextField");
        if (!field)
            return false;
        // One change: typing would try every valid address on the way.
        field->setText(text);
        return true;
    });
}

void DialogDriver::chooseSlot(int slot)
{
    add(QString("slot %1").arg(slot), [slot](DialogDriver& d) {
        auto* list = d.control<QComboBox>("stillList");
        if (!list)
            return false;
        // The slot number is looked up in the items' data, not used as a row, so the list's order
        // does not matter.
        const int at = list->findData(slot);
        if (at < 0) {
            // Connected, the list holds every slot of the switcher.
            if (d.connectedState()) {
                // The count only serves the message: with 20 entries it gives the range 0 to 19.
                const int count = list->count();
                d.refuse(count == 0 ? QString("slot %1: the switcher has no still slots").arg(slot)
                                    : QString("slot %1 is not one of the switcher's %2 still slots (0 to %3)")
                                          .arg(QString::number(slot), QString::number(count), QString::number(count - 1)));
            }
            return false;
        }
        list->setCurrentIndex(at);
        return true;
    });
}

void DialogDriver::chooseMode(int row)
{
    add(QString("mode %1").arg(row), [row](DialogDriver& d) {
        auto* group = d.control<QButtonGroup>("modeButtons");
        QAbstractButton* b = group ? group->button(row) : nullptr;
        if (!group)
            return false;
        if (!b || !b->isEnabled()) {
            // Connected, the enabled rows are upload only and one per media player.
            if (d.connectedState()) {
                // Starting at -1 discounts the upload-only row. Three enabled buttons give 2
                // players, reported as modes 0 to 2; with one or no enabled button the message
                // says there are no media players.
                int players = -1;
                for (QAbstractButton* other : group->buttons())
                    players += other->isEnabled() ? 1 : 0;
                const QString offered = players <= 0   ? QString("no media players (mode 0 only)")
                                        : players == 1 ? QString("1 media player (modes 0 and 1)")
                                                       : QString("%1 media players (modes 0 to %1)").arg(players);
                d.refuse(QString("mode %1 is not one the switcher offers: it has %2").arg(QString::number(row), offered));
            }
            return false;
        }
        // The button's state decides the result, so a click that did not take is repeated on the
        // next tick.
        b->click();
        return b->isChecked();
    });
}

void DialogDriver::setPremultiply(bool on)
{
    add(QString("premultiply %1").arg(on), [on](DialogDriver& d) {
        auto* box = d.control<QCheckBox>("premultiplyCheckbox");
        if (!box || !box->isEnabled())
            return false;
        // Clicking only on a difference matters because a click toggles: a box already in the
        // wanted state would be switched away from it.
        if (box->isChecked() != on)
            box->click();
        return box->isChecked() == on;
    });
}

void DialogDriver::pressExport()
{
    add("export", [](DialogDriver& d) {
        auto* b = d.control<QPushButton>("exportButton");
        if (!b || !b->isEnabled())
            return false;
        b->click();
        return true;
    });
}

void DialogDriver::pressClose()
{
    add("close", [](DialogDriver& d) {
        auto* b = d.control<QPushButton>("closeButton");
        if (!b)
            return false;
        b->click();
        return true;
    });
}

// The count covers every box seen since the driver was created, not since the previous step. After
// one earlier box, a count of 2 waits for just one more.
void DialogDriver::waitForErrorBoxes(int count, int timeoutMs)
{
    add(QString("%1 error boxes").arg(count),
        [count](DialogDriver& d) { return int(d.errorBoxes().size()) >= count; }, timeoutMs);
}

void DialogDriver::waitForExportEnd(int timeoutMs)
{
    // This belongs after pressExport, since an export spinner that is still hidden before the
    // click would end the step at once. A vanished panel is taken as success whoever closed it, so
    // a close step in between would also set m_exportStored.
    add("export ended", [](DialogDriver& d) {
        if (!d.panel()) {
            d.m_exportStored = true;
            return true;
        }
        auto* spinner = d.control<QProgressBar>("exportProgressIndicator");
        return spinner && spinner->isHidden();
    }, timeoutMs);
}

void DialogDriver::pressCloseIfOpen()
{
    add("close if open", [](DialogDriver& d) {
        // A panel that has already gone completes the step, so this can follow waitForExportEnd
        // whether or not the export closed the dialog.
        if (!d.panel())
            return true;
        auto* b = d.control<QPushButton>("closeButton");
        if (!b)
            return false;
        b->click();
        return true;
    });
}

void DialogDriver::refuse(const QString& why)
{
    // The reason goes to m_refusals and not to m_failures, and m_finished is set before the click
    // so that tick() stops without also recording a timeout.
    m_refusals << why;
    m_finished = true;
    m_finishedAt = QDateTime::currentMSecsSinceEpoch();
    if (auto* b = control<QPushButton>("closeButton"))
        b->click();
}

bool DialogDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedSpinner) {
        if (event->type() == QEvent::Show)
            m_spinnerEvents << "show";
        else if (event->type() == QEvent::Hide)
            m_spinnerEvents << "hide";
    }
    return QObject::eventFilter(watched, event);
}

void DialogDriver::tick()
{
    // m_watchedSpinner is a QPointer and turns null when the spinner is destroyed, so a later
    // dialog's spinner is picked up in the same way.
    if (!m_watchedSpinner) {
        if (auto* spinner = control<QProgressBar>("progressIndicator")) {
            m_watchedSpinner = spinner;
            spinner->installEventFilter(this);
            // Show and hide events from before the filter was installed are lost, so the current
            // state is entered as the first item. The address is read in the same pass, ahead of
            // the steps, because setAddress would overwrite it.
            m_spinnerEvents << (spinner->isHidden() ? "hide" : "show");
            if (auto* field = control<QLineEdit>("addressTextField"))
                m_addressAtOpen = field->text();
        }
    }
    // Error boxes: keep their texts, close them.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible() || box->property("exporthostSeen").toBool())
            continue;
        // A box stays visible over several ticks; the property mark makes sure its text is stored
        // once.
        box->setProperty("exporthostSeen", true);
        m_errorBoxes.emplace_back(box->windowTitle(), box->text());
        if (autoCloseErrors) {
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            // The click is queued so that the box closes after this loop over the widgets has
            // ended. With the box as context, the call is dropped if the box is destroyed first.
            QMetaObject::invokeMethod(
                box, [ok] { if (ok) ok->click(); }, Qt::QueuedConnection);
        }
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // An empty step list also lands here, on the first tick, and gets its finish time now.
    if (m_finished || m_current >= m_steps.size()) {
        if (!m_finished || !m_finishedAt)
            m_finishedAt = now;
        m_finished = true;
        // A panel still open long after the last step would hold the test in its modal loop for
        // ever: it is closed as a failure instead.
        if (QDialog* p = panel(); p && now - m_finishedAt > kLeftOpenMs) {
            m_failures << QStringLiteral("the panel stayed open after the last step");
            p->reject();
        }
        return;
    }
    // This reference points into m_steps and is used again after the call, so a step's function
    // must not call add(), which can reallocate the vector.
    Step& step = m_steps[m_current];
    const bool done = step.done(*this);
    if (m_finished) // refused
        return;
    if (done) {
        ++m_current;
        m_stepStarted = now;
        if (m_current >= m_steps.size()) {
            m_finished = true;
            m_finishedAt = now;
        }
        return;
    }
    // The deadline is checked after the attempt, so even a step with a timeout of 0 runs once.
    if (now - m_stepStarted > step.timeoutMs) {
        m_failures << ("timed out: " + step.what);
        m_finished = true;
        m_finishedAt = now;
        if (auto* b = control<QPushButton>("closeButton"))
            b->click();
    }
}

} // namespace exporthost
