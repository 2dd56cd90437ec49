// ixor-control for tests: the real start-up and window behind the fake DNS-SD service, with a
// line driver on standard input and the window's state reported on standard output.
//
// Environment: IXOR_TESTBED_UID (pretend user id), IXOR_TESTBED_SWITCHERS ("name|uniqueid;..."
// published as switchers whose host resolves to 127.0.0.1).
#include "ConnectionDialog.h"
#include "ControlMain.h"
#include "FakeDNSSD.h"
#include "IPAddressEdit.h"
#include "LanguageDialog.h"
#include "Languages.h"
#include "PopupDialog.h"
#include "PreferencesDialog.h"
#include "Settings.h"
#include "SidebarContainer.h"
#include "SidebarModel.h"
#include "SidebarView.h"
#include "StyledWidgets.h"
#include "SwitcherApplication.h"
#include "SwitcherWindow.h"
#include "Tabs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString plain(QString text) { return text.remove('&'); }

class Driver : public QObject {
public:
    Driver(SwitcherApplication& app, SwitcherWindow& window, int pass)
        : QObject(&app), m_window(&window), m_pass(pass), m_stdin(0, QSocketNotifier::Read, this)
    {
        connect(&m_stdin, &QSocketNotifier::activated, this, [this] { readInput(); });
        connect(&app, &SingleApplication::secondInstanceDetected, this, [this] { ++m_raised; });
        connect(&m_tick, &QTimer::timeout, this, [this] { report(false); });
        m_tick.start(20);
    }

private:
    void readInput()
    {
        char buffer[512];
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0) {
            m_stdin.setEnabled(false);
            return;
        }
        m_input.append(buffer, int(n));
        int nl;
        while ((nl = m_input.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_input.left(nl)).trimmed();
            m_input.remove(0, nl + 1);
            QTimer::singleShot(0, this, [this, line] { run(line); });
        }
    }

    QWidget* modal() const { return QApplication::activeModalWidget(); }

    // Catalogue popups as "popup<id>", the language dialog as "languageDialog", anything else by
    // its object name or else its class.
    static QString nameOf(QWidget* w)
    {
        if (!w)
            return QStringLiteral("-");
        if (qobject_cast<PopupDialog*>(w))
            for (int id = 0; id < PopupDialog::Count; ++id)
                if (w->objectName() == QLatin1String(PopupDialog::s_popupNames[id]))
                    return QStringLiteral("popup%1").arg(id);
        if (qobject_cast<LanguageDialog*>(w))
            return QStringLiteral("languageDialog");
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    }

    void reply(const QString& text)
    {
        std::printf("%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    }

    QAction* findAction(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions()) {
            if (plain(a->text()) == text)
                return a;
            if (a->menu())
                if (QAction* inner = findAction(a->menu(), text))
                    return inner;
        }
        return nullptr;
    }

    void run(const QString& line)
    {
        if (!m_window)
            return;
        const QString cmd = line.section(' ', 0, 0);
        const QString arg = line.section(' ', 1);
        auto* conn = qobject_cast<ConnectionDialog*>(modal());
        if (cmd == QLatin1String("state")) {
            report(true);
        } else if (cmd == QLatin1String("trigger")) {
            QAction* found = nullptr;
            for (QAction* a : m_window->menuBar()->actions())
                if (a->menu() && (found = findAction(a->menu(), arg)))
                    break;
            reply(found ? QStringLiteral("ok") : QStringLiteral("missing %1").arg(arg));
            if (found)
                found->trigger();
        } else if (cmd == QLatin1String("click")) {
            QAbstractButton* button = nullptr;
            if (QWidget* m = modal())
                for (QAbstractButton* b : m->findChildren<QAbstractButton*>())
                    if (b->text() == arg && b->isVisible())
                        button = b;
            reply(button ? QStringLiteral("ok") : QStringLiteral("missing %1").arg(arg));
            if (button)
                button->click();
        } else if (cmd == QLatin1String("lang")) {
            // The dialog's rows are the available languages in their order.
            bool found = false;
            if (auto* dialog = qobject_cast<LanguageDialog*>(modal())) {
                const auto languages = Languages::getAvailableLanguages();
                for (int i = 0; i < languages.size() && i < dialog->languageList()->count(); ++i)
                    if (languages[i].first == arg) {
                        dialog->languageList()->setCurrentRow(i);
                        found = true;
                    }
            }
            reply(found ? QStringLiteral("ok") : QStringLiteral("missing %1").arg(arg));
        } else if (cmd == QLatin1String("type") && conn) {
            conn->manualButton()->click();
            conn->addressEdit()->setText(arg);
            reply(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("keys") && conn) {
            // Types into the address field character by character, through its validator.
            conn->manualButton()->click();
            QLineEdit* edit = conn->addressEdit();
            edit->setFocus();
            edit->selectAll();
            for (const QChar c : arg) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
            }
            reply(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("select") && conn) {
            for (int i = 0; i < conn->switcherList()->count(); ++i)
                if (conn->switcherList()->item(i)->data(Qt::UserRole).toString() == arg)
                    conn->switcherList()->setCurrentRow(i);
            reply(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("palettes")) {
            // Opens every closed palette of every tab, as a click on its header does.
            int pressed = 0;
            for (SidebarModelItem* item : paletteItems())
                if (!item->palette()->isVisible()) {
                    emit item->header()->pressed();
                    ++pressed;
                }
            reply(QStringLiteral("pressed %1").arg(pressed));
        } else if (cmd == QLatin1String("abort")) {
            reply(QStringLiteral("aborting"));
            std::abort();
        } else if (cmd == QLatin1String("sync")) {
            Settings::getInstance()->sync();
            reply(QStringLiteral("synced"));
        } else if (cmd == QLatin1String("close")) {
            reply(QStringLiteral("ok"));
            m_window->close();
        } else if (cmd == QLatin1String("shot")) {
            reply(m_window->grab().save(arg) ? QStringLiteral("ok") : QStringLiteral("failed"));
        } else {
            reply(QStringLiteral("unknown %1").arg(line));
        }
    }

    QList<SidebarModelItem*> paletteItems() const
    {
        QList<SidebarModelItem*> out;
        if (auto* column = m_window ? m_window->findChild<SidebarContainer*>() : nullptr)
            for (SidebarModel* model : column->models())
                out << model->items();
        return out;
    }

    void report(bool always)
    {
        if (!m_window)
            return;
        SwitcherWindow& w = *m_window;
        QStringList menus;
        for (QAction* a : w.menuBar()->actions())
            if (a->isVisible() && a->menu())
                menus << plain(a->text());
        const QString modalName = nameOf(modal());
        PreferencesDialog* prefs = w.preferencesDialog();
        int open = 0;
        const QList<SidebarModelItem*> palettes = paletteItems();
        for (SidebarModelItem* item : palettes)
            open += item->palette()->isVisible() ? 1 : 0;
        QStringList presets;
        for (auto* item : w.presetsMenu()->items())
            presets << (item->action->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
        const QString state =
            QStringList{QStringLiteral("state"),
                        QStringLiteral("pass=%1").arg(m_pass),
                        QStringLiteral("title=%1").arg(w.windowTitle()),
                        QStringLiteral("connected=%1").arg(int(w.isConnected())),
                        QStringLiteral("pages=%1").arg(int(w.pageStack()->isVisible())),
                        QStringLiteral("footer=%1").arg(int(w.footer()->isVisible())),
                        QStringLiteral("body=%1").arg(int(w.disconnectedBody()->isVisible())),
                        QStringLiteral("menus=%1").arg(menus.join(',')),
                        QStringLiteral("presets=%1").arg(presets.join(',')),
                        QStringLiteral("prefs=%1").arg(int(prefs->isVisible())),
                        QStringLiteral("mapping=%1").arg(int(prefs->tabBar()->tab(prefs->mappingTabIndex())->isEnabled())),
                        QStringLiteral("conn=%1").arg(int(w.connectionDialog()->isVisible())),
                        QStringLiteral("rows=%1").arg(w.connectionDialog()->switcherList()->count()),
                        QStringLiteral("typed=%1").arg(w.connectionDialog()->addressEdit()->text()),
                        QStringLiteral("typedOk=%1").arg(int(w.connectionDialog()->addressEdit()->hasAcceptableInput())),

                        QStringLiteral("palettes=%1/%2").arg(open).arg(palettes.size()),
                        QStringLiteral("modal=%1").arg(modalName),
                        QStringLiteral("raised=%1").arg(m_raised)}
                .join('\t');
        if (always || state != m_last) {
            m_last = state;
            reply(state);
        }
    }

    QPointer<SwitcherWindow> m_window;
    int m_pass;
    QSocketNotifier m_stdin;
    QTimer m_tick;
    QByteArray m_input;
    QString m_last;
    int m_raised = 0;
};

void publishSwitchers()
{
    FakeDNSSD& fake = FakeDNSSD::install();
    const QString spec = QString::fromLocal8Bit(qgetenv("IXOR_TESTBED_SWITCHERS"));
    int n = 0;
    for (const QString& entry : spec.split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split('|');
        FakeDNSSD::Service s;
        s.name = parts.value(0).toStdString();
        s.type = "_corvane._tcp.";
        s.txt = {"class=IxorSwitcher"};
        if (!parts.value(1).isEmpty())
            s.txt.push_back("unique id=" + parts.value(1).toStdString());
        s.host = "switcher" + std::to_string(++n) + ".local.";
        s.port = 9910;
        fake.publish(s);
        fake.setHostAddresses(s.host, {{{127, 0, 0, 1}}});
    }
}

} // namespace

int main(int argc, char** argv)
{
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    if (const char* uid = std::getenv("IXOR_TESTBED_UID"))
        SingleApplication::setUserIdOverride(std::atol(uid));
    publishSwitchers();
    setControlPassHook([](SwitcherApplication& app, SwitcherWindow& window, int pass) {
        new Driver(app, window, pass);
    });
    return main_internal(argc, argv);
}
