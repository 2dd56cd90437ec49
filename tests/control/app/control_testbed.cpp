// ixor-control for tests: the real start-up and window behind the fake DNS-SD service, with a
// line driver on standard input and the window's state reported on standard output.
//
// Environment: IXOR_TESTBED_UID (pretend user id), IXOR_TESTBED_SWITCHERS ("name|uniqueid;..."
// published as switchers whose host resolves to 127.0.0.1).
#include "AuxMenu.h"
#include "BusSelectionView.h"
#include "CapturePalette.h"
#include "ConnectionDialog.h"
#include "ControlMain.h"
#include "FileDialog.h"
#include "FileDialogChoice.h"
#include "FakeDNSSD.h"
#include "IPAddressEdit.h"
#include "LanguageDialog.h"
#include "MediaBrowser.h"
#include "MediaBrowserModel.h"
#include "MediaBrowserPreview.h"
#include "MediaBrowserProxies.h"
#include "MediaBrowserView.h"
#include "MediaPlayerView.h"
#include "MediaPoolItems.h"
#include "MediaPoolView.h"
#include "MediaWidget.h"
#include "Languages.h"
#include "MediaLibController.h"
#include "PopupDialog.h"
#include "PreferencesDialog.h"
#include "PreferencesPageGeneral.h"
#include "SwitcherComboBox.h"
#include "ProfileIndicator.h"
#include "ProfileMenu.h"
#include "Settings.h"
#include "ShellDialogs.h"
#include "SidebarContainer.h"
#include "SidebarControls.h"
#include "SidebarModel.h"
#include "SidebarView.h"
#include "StyledWidgets.h"
#include "SwitcherApplication.h"
#include "SwitcherControlButton.h"
#include "SwitcherControlRateEdit.h"
#include "SwitcherControlView.h"
#include "SwitcherWindow.h"
#include "Tabs.h"
#include "TransitionControlView.h"

#include <QAbstractButton>
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString plain(QString text) { return text.remove('&'); }

class Driver : public QObject {
public:
    Driver(SwitcherApplication& app, SwitcherWindow& window, int pass)
        : QObject(&app), m_widget(&window), m_pass(pass), m_stdin(0, QSocketNotifier::Read, this)
    {
        connect(&m_stdin, &QSocketNotifier::activated, this, [this] { readInput(); });
        connect(&app, &SingleApplication::secondInstanceDetected, this, [this] { ++m_raised; });
        connect(&m_tick, &QTimer::timeout, this, [this] { report(false); });
        m_tick.start(20);
        // The event loop has ended: the teardown comes next.
        connect(&app, &QCoreApplication::aboutToQuit, this, [this] { reply(QStringLiteral("quitting")); });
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
    // A popup on show that blocks nothing.
    static QWidget* passive()
    {
        for (PopupDialog* p : PopupDialog::dialogs())
            if (p->isVisible() && p->isPassive())
                return p;
        return nullptr;
    }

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

    // The switching page's blocks in block order.
    QList<SwitcherControlBlock*> blocks() const
    {
        QList<SwitcherControlBlock*> out = window()->findChildren<SwitcherControlBlock*>();
        std::sort(out.begin(), out.end(),
                  [](SwitcherControlBlock* a, SwitcherControlBlock* b) { return a->meIndex() < b->meIndex(); });
        return out;
    }
    SwitcherControlBlock* block(const QString& index) const
    {
        bool ok = false;
        const int i = index.toInt(&ok);
        const QList<SwitcherControlBlock*> all = blocks();
        return ok && i >= 0 && i < all.size() ? all[i] : nullptr;
    }
    static QString plainCaption(const SwitcherControlButton* b) { return QString(b->text()).remove('\n').remove(' '); }
    static QString look(const SwitcherControlButton* b)
    {
        static const char* kColours[] = {"", "*R", "*G", "*Y", "*O"};
        const int c = int(b->requestedColour());
        return QLatin1String(c >= 0 && c <= 4 ? kColours[c] : "") + QLatin1String(b->isFlashing() ? "~" : "");
    }
    // The bus row of a block that is the programme (or preview) row.
    static InputBusWidget* busRow(SwitcherControlBlock* b, bool programme)
    {
        BusSelectionView* view = b->busSelectionView();
        const QList<InputBusModel*>& models = view->models();
        if (models.size() < 2)
            return nullptr;
        return models[0]->isProgram() == programme ? view->upperRow() : view->lowerRow();
    }
    static QString rowText(InputBusWidget* row)
    {
        QStringList lines;
        for (int gridRow : {InputBusWidget::kTopButtonRow, InputBusWidget::kBottomButtonRow}) {
            QStringList names;
            for (SwitcherControlButton* b : row->rowButtons(gridRow))
                if (b->isVisible())
                    names << (b->text().isEmpty() ? QStringLiteral("_") : b->text()) + look(b);
            lines << names.join(',');
        }
        return lines.join('/');
    }
    static QString litOf(InputBusWidget* row, SwitcherControlButton::Color colour)
    {
        QStringList names;
        for (SwitcherControlButton* b : row->visibleButtons())
            if (b->isVisible() && b->requestedColour() == colour && !b->text().isEmpty() && !names.contains(b->text()))
                names << b->text();
        return names.join(',');
    }
    // The transition control's buttons by their captions without spaces and line breaks
    // ("ONAIR1" for the on-air button above KEY 1).
    static QList<QPair<QString, SwitcherControlButton*>> transitionButtons(TransitionControlView* t)
    {
        QList<QPair<QString, SwitcherControlButton*>> out;
        for (int i = 0; i < 4; ++i) {
            if (SwitcherControlButton* b = t->onAirButton(i))
                out.append({QStringLiteral("ONAIR%1").arg(i + 1), b});
            if (SwitcherControlButton* b = t->keyButton(i))
                out.append({plainCaption(b), b});
        }
        for (SwitcherControlButton* b : {t->bkgdButton(), t->prevTransButton(), t->cutButton(), t->autoButton()})
            if (b)
                out.append({plainCaption(b), b});
        for (SwitcherControlButton* b : t->findChildren<SwitcherControlButton*>())
            if (std::none_of(out.begin(), out.end(), [b](const auto& e) { return e.second == b; }))
                out.append({plainCaption(b), b});
        return out;
    }
    void reportPage()
    {
        const QList<SwitcherControlBlock*> all = blocks();
        for (int i = 0; i < all.size(); ++i) {
            SwitcherControlBlock* b = all[i];
            InputBusWidget* prog = busRow(b, true);
            InputBusWidget* prev = busRow(b, false);
            QStringList lit, flashing;
            for (const auto& e : transitionButtons(b->transitionControl())) {
                if (!e.second->isVisible())
                    continue;
                if (e.second->requestedColour() != SwitcherControlButton::Clear &&
                    e.second->requestedColour() != SwitcherControlButton::Off)
                    lit << e.first + look(e.second);
                if (e.second->isFlashing())
                    flashing << e.first;
            }
            reply(QStringList{QStringLiteral("page"), QStringLiteral("block=%1").arg(i),
                              QStringLiteral("pgm=%1").arg(prog ? litOf(prog, SwitcherControlButton::Red) : QString()),
                              QStringLiteral("pvw=%1").arg(prev ? litOf(prev, SwitcherControlButton::Green) + litOf(prev, SwitcherControlButton::Red) : QString()),
                              QStringLiteral("prog=%1").arg(prog ? rowText(prog) : QString()),
                              QStringLiteral("prev=%1").arg(prev ? rowText(prev) : QString()),
                              QStringLiteral("rate=%1").arg(b->transitionControl()->rateEdit()->lineEdit()->text()),
                              QStringLiteral("lit=%1").arg(lit.join(',')),
                              QStringLiteral("flashing=%1").arg(flashing.join(','))}
                      .join('\t'));
        }
        reply(QStringLiteral("page end %1").arg(all.size()));
    }
    // Each aux output menu of the menu bar: its title, its source entries and the checked one.
    void reportAux()
    {
        QList<AuxMenu*> menus = window()->findChildren<AuxMenu*>();
        for (AuxMenu* menu : menus) {
            QStringList sources;
            QString checked;
            for (AuxMenu::AuxMenuItem* item : menu->items()) {
                if (item == menu->overlayItem() || !item->action)
                    continue;
                sources << plain(item->action->text());
                if (item->action->isChecked())
                    checked = plain(item->action->text());
            }
            reply(QStringList{QStringLiteral("aux"), QStringLiteral("title=%1").arg(plain(menu->title())),
                              QStringLiteral("sources=%1").arg(sources.join(',')), QStringLiteral("checked=%1").arg(checked)}
                      .join('\t'));
        }
        reply(QStringLiteral("aux end %1").arg(menus.size()));
    }

    void run(const QString& line)
    {
        if (!window())
            return;
        const QString cmd = line.section(' ', 0, 0);
        const QString arg = line.section(' ', 1);
        auto* conn = qobject_cast<ConnectionDialog*>(modal());
        if (cmd == QLatin1String("state")) {
            report(true);
        } else if (cmd == QLatin1String("trigger")) {
            QAction* found = nullptr;
            for (QAction* a : window()->menuBar()->actions())
                if (a->menu() && (found = findAction(a->menu(), arg)))
                    break;
            reply(found ? QStringLiteral("ok") : QStringLiteral("missing %1").arg(arg));
            if (found)
                found->trigger();
        } else if (cmd == QLatin1String("click")) {
            // A button of the modal dialog, else of a popup that blocks nothing.
            QAbstractButton* button = nullptr;
            for (QWidget* m : {modal(), passive()})
                if (m && !button)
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
        } else if (cmd == QLatin1String("preflang")) {
            // Chooses a language on the preferences' General page, as the operator does.
            auto* page = window()->preferencesDialog()->findChild<PreferencesPageGeneral*>();
            const int index = page ? page->languageCombo()->findData(arg) : -1;
            reply(index >= 0 ? QStringLiteral("ok") : QStringLiteral("missing %1").arg(arg));
            if (index >= 0)
                QMetaObject::invokeMethod(page->languageCombo(), "setCurrentIndex", Qt::QueuedConnection, Q_ARG(int, index));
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
        } else if (cmd == QLatin1String("page")) {
            reportPage();
        } else if (cmd == QLatin1String("aux")) {
            reportAux();
        } else if (cmd == QLatin1String("show")) {
            // show <block>: brings the block onto the page, as its selector button does.
            auto* view = window()->findChild<SwitcherControlView*>();
            SwitcherControlBlock* b = block(arg);
            reply(view && b ? QStringLiteral("ok") : QStringLiteral("missing %1").arg(arg));
            if (view && b)
                view->userChangedSelectorIndex(b->meIndex());
        } else if (cmd == QLatin1String("bus")) {
            // bus <block> prog|prev <caption>: clicks that input's button of the row.
            SwitcherControlBlock* b = block(arg.section(' ', 0, 0));
            InputBusWidget* row = b ? busRow(b, arg.section(' ', 1, 1) == QLatin1String("prog")) : nullptr;
            SwitcherControlButton* button = nullptr;
            if (row)
                for (SwitcherControlButton* candidate : row->visibleButtons())
                    if (candidate->isVisible() && candidate->isEnabled() && candidate->text() == arg.section(' ', 2))
                        button = candidate;
            reply(button ? QStringLiteral("ok") : QStringLiteral("missing %1").arg(arg));
            if (button)
                button->click();
        } else if (cmd == QLatin1String("press")) {
            // press <block> <caption>: clicks a button of the block's transition control.
            SwitcherControlBlock* b = block(arg.section(' ', 0, 0));
            SwitcherControlButton* button = nullptr;
            if (b)
                for (const auto& e : transitionButtons(b->transitionControl()))
                    if (e.first == arg.section(' ', 1) && e.second->isVisible() && e.second->isEnabled())
                        button = e.second;
            reply(button ? QStringLiteral("ok") : QStringLiteral("missing %1").arg(arg));
            if (button)
                button->click();
        } else if (cmd == QLatin1String("rate")) {
            // rate <block> <text>: types the text into the block's rate box, Return, then the focus
            // moves elsewhere, as a click on another control does.
            SwitcherControlBlock* b = block(arg.section(' ', 0, 0));
            if (!b) {
                reply(QStringLiteral("missing %1").arg(arg));
                return;
            }
            QLineEdit* edit = b->transitionControl()->rateEdit()->lineEdit();
            QApplication::setActiveWindow(window());
            edit->setFocus(Qt::MouseFocusReason);
            edit->selectAll();
            auto key = [edit](int code, const QString& text) {
                QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
                QApplication::sendEvent(edit, &press);
                QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
                QApplication::sendEvent(edit, &release);
            };
            key(Qt::Key_Backspace, QString());
            for (const QChar c : arg.section(' ', 1))
                key(0, QString(c));
            key(Qt::Key_Return, QStringLiteral("\r"));
            edit->clearFocus();
            reply(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("capture")) {
            // The Capture Video palette's take: the capture state, the frames counted in the take,
            // whether its lock and record buttons can be used.
            SidebarWidgetCapture* palette = testsupport::capturePalette(*window());
            auto* controller = window()->findChild<MediaLibController*>();
            if (palette && controller)
                reply(QStringList{QStringLiteral("capture"), QStringLiteral("state=%1").arg(int(controller->mediaLibState())),
                                  QStringLiteral("frames=%1").arg(controller->frameCounter()),
                                  QStringLiteral("lock=%1").arg(int(palette->lockButton()->isEnabled())),
                                  QStringLiteral("record=%1").arg(int(palette->recordButton()->isEnabled()))}
                          .join('\t'));
            reply(QStringLiteral("capture end"));
        } else if (cmd == QLatin1String("arm") || cmd == QLatin1String("rec")) {
            // Clicks the palette's lock (arm) or record (rec) button.
            SidebarWidgetCapture* palette = testsupport::capturePalette(*window());
            SidebarWidgetPixmapButton* button =
                palette ? (cmd == QLatin1String("arm") ? palette->lockButton() : palette->recordButton()) : nullptr;
            const bool usable = button && button->isEnabled();
            reply(usable ? QStringLiteral("ok") : QStringLiteral("missing %1 button").arg(cmd));
            if (usable)
                button->click();
        } else if (cmd == QLatin1String("abort")) {
            reply(QStringLiteral("aborting"));
            std::abort();
        } else if (cmd == QLatin1String("file")) {
            // file <path>: chooses the path in the running file dialog and confirms it.
            QFileDialog* panel = FileDialog::running().isEmpty() ? nullptr : FileDialog::running().last()->runningDialog();
            reply(panel ? QStringLiteral("ok") : QStringLiteral("missing file dialog"));
            if (panel) {
                // Accepted once the dialog takes the path, tried again each turn until then.
                QPointer<QFileDialog> guard(panel);
                auto* chooser = new QTimer(this);
                chooser->setInterval(10);
                connect(chooser, &QTimer::timeout, this, [guard, chooser, arg] {
                    if (!guard) {
                        chooser->deleteLater();
                    } else if (testsupport::chooseInFileDialog(guard, arg)) {
                        chooser->deleteLater();
                        QMetaObject::invokeMethod(guard, "accept");
                    }
                });
                chooser->start();
            }
        } else if (cmd == QLatin1String("sync")) {
            Settings::getInstance()->sync();
            reply(QStringLiteral("synced"));
        } else if (cmd == QLatin1String("close")) {
            reply(QStringLiteral("ok"));
            window()->close();
        } else if (cmd == QLatin1String("tab")) {
            // tab <text>: clicks the footer's page tab with that text.
            TabButton* tab = nullptr;
            for (TabButton* b : window()->findChildren<TabButton*>())
                if (b->text() == arg && b->isVisible())
                    tab = b;
            reply(tab ? QStringLiteral("ok") : QStringLiteral("missing %1").arg(arg));
            if (tab)
                tab->click();
        } else if (cmd == QLatin1String("media")) {
            reportMedia();
        } else if (cmd == QLatin1String("mediaopen")) {
            // mediaopen <name>/<name>/...: expands the folder tree along the names and selects the last.
            mediaOpen(arg);
        } else if (cmd == QLatin1String("mediapos")) {
            // mediapos <file> <slot> chooses a file row and a still slot; mediapos alone reports their
            // screen positions (the slot's thumbnail centre).
            if (!arg.isEmpty()) {
                m_mediaTarget = arg;
                reply(QStringLiteral("ok"));
            } else {
                mediaPositions(m_mediaTarget.section(' ', 0, -2), m_mediaTarget.section(' ', -1).toInt());
            }
        } else if (cmd == QLatin1String("mediadrop")) {
            // mediadrop <file> <slot>: drags that row of the file list onto a still slot (zero-based).
            mediaDrop(arg.section(' ', 0, -2), arg.section(' ', -1).toInt());
        } else if (cmd == QLatin1String("shot")) {
            reply(window()->grab().save(arg) ? QStringLiteral("ok") : QStringLiteral("failed"));
        } else {
            reply(QStringLiteral("unknown %1").arg(line));
        }
    }

    MediaWidget* mediaPage() const { return window()->findChild<MediaWidget*>(); }
    static QModelIndex childNamed(const QAbstractItemModel* m, const QString& name, const QModelIndex& parent)
    {
        for (int r = 0; r < m->rowCount(parent); ++r)
            if (m->index(r, 0, parent).data().toString() == name)
                return m->index(r, 0, parent);
        return QModelIndex();
    }
    // The media page: whether it is shown, the tree's top level, the file list, the stills'
    // names ("-" when empty), the players and the preview's file.
    void reportMedia()
    {
        MediaWidget* page = mediaPage();
        if (!page) {
            reply(QStringLiteral("missing media page"));
            return;
        }
        MediaBrowser* b = page->browser();
        QStringList top, files, stills;
        for (int r = 0; r < b->dirModel()->rowCount(); ++r)
            top << b->dirModel()->index(r, 0).data().toString();
        for (int r = 0; r < b->fileModel()->rowCount(); ++r)
            files << b->fileModel()->index(r, 0).data().toString();
        for (MediaPoolItem* still : page->poolView()->itemsView()->stills())
            stills << (still->name().isEmpty() ? QStringLiteral("-") : still->name());
        reply(QStringList{QStringLiteral("media"), QStringLiteral("shown=%1").arg(page->isVisible()),
                          QStringLiteral("library=%1").arg(top.join(',')), QStringLiteral("files=%1").arg(files.join(',')),
                          QStringLiteral("stills=%1").arg(stills.join(',')),
                          QStringLiteral("players=%1").arg(page->playerView()->items().size()),
                          QStringLiteral("playerwidth=%1").arg(page->playerView()->width()),
                          QStringLiteral("preview=%1").arg(b->preview()->path())}
                  .join('\t'));
        reply(QStringLiteral("media end"));
    }
    void mediaOpen(const QString& path)
    {
        MediaWidget* page = mediaPage();
        if (!page) {
            reply(QStringLiteral("missing media page"));
            return;
        }
        MediaBrowser* b = page->browser();
        QModelIndex at;
        const QStringList names = path.split('/');
        for (int k = 0; k < names.size(); ++k) {
            at = childNamed(b->dirModel(), names[k], at);
            if (!at.isValid()) {
                reply(QStringLiteral("missing %1").arg(names[k]));
                return;
            }
            if (k + 1 < names.size())
                b->dirView()->expand(at);
        }
        b->dirView()->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
        reply(QStringLiteral("ok"));
    }
    QString m_mediaTarget;
    void mediaPositions(const QString& file, int slot)
    {
        MediaWidget* page = mediaPage();
        MediaPoolItemsView* pool = page ? page->poolView()->itemsView() : nullptr;
        const QModelIndex row = page ? childNamed(page->browser()->fileModel(), file, QModelIndex()) : QModelIndex();
        if (pool && row.isValid() && slot >= 0 && slot < pool->stills().size()) {
            MediaBrowserView* list = page->browser()->fileView();
            const QPoint f = list->viewport()->mapToGlobal(list->visualRect(row).center());
            MediaPoolItem* target = pool->stills().at(slot);
            const QPointF scenePos = target->preview()->mapToScene(target->preview()->boundingRect().center());
            pool->centerOn(scenePos);
            const QPoint t = pool->viewport()->mapToGlobal(pool->mapFromScene(scenePos));
            reply(QStringLiteral("mediapos\tfile=%1,%2\tslot=%3,%4").arg(f.x()).arg(f.y()).arg(t.x()).arg(t.y()));
        }
        reply(QStringLiteral("mediapos end"));
    }
    void mediaDrop(const QString& file, int slot)
    {
        MediaWidget* page = mediaPage();
        MediaPoolItemsView* pool = page ? page->poolView()->itemsView() : nullptr;
        const QModelIndex row = page ? childNamed(page->browser()->fileModel(), file, QModelIndex()) : QModelIndex();
        if (!pool || !row.isValid() || slot < 0 || slot >= pool->stills().size()) {
            reply(QStringLiteral("missing %1 %2").arg(file).arg(slot));
            return;
        }
        page->browser()->fileView()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
        std::unique_ptr<QMimeData> mime(page->browser()->fileModel()->mimeData({row}));
        MediaPoolItem* target = pool->stills().at(slot);
        const QPointF scenePos = target->preview()->mapToScene(target->preview()->boundingRect().center());
        pool->centerOn(scenePos);
        const QPoint at = pool->mapFromScene(scenePos);
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pool->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pool->viewport(), &move);
        if (!enter.isAccepted() || !move.isAccepted()) {
            reply(QStringLiteral("missing: the slot refused the drag"));
            return;
        }
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pool->viewport(), &drop);
        reply(QStringLiteral("ok"));
    }

    QList<SidebarModelItem*> paletteItems() const
    {
        QList<SidebarModelItem*> out;
        if (auto* column = window() ? window()->findChild<SidebarContainer*>() : nullptr)
            for (SidebarModel* model : column->models())
                out << model->items();
        return out;
    }

    void report(bool always)
    {
        if (!window())
            return;
        SwitcherWindow& w = *window();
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
                        QStringLiteral("passive=%1").arg(nameOf(passive())),
                        QStringLiteral("note=%1").arg(w.footer()->noteTitle().isEmpty() ? QStringLiteral("-")
                                                                                        : w.footer()->noteTitle()),
                        QStringLiteral("bodyNote=%1").arg(w.disconnectedBody()->noteTitle().isEmpty()
                                                              ? QStringLiteral("-")
                                                              : w.disconnectedBody()->noteTitle()),
                        QStringLiteral("raised=%1").arg(m_raised),
                        QStringLiteral("profile=%1").arg(w.profileMenu()->currentPath()),
                        QStringLiteral("profileTask=%1").arg(int(w.profileMenu()->isTaskRunning())),
                        QStringLiteral("indicator=%1").arg(int(indicator(w)->state())),
                        QStringLiteral("saving=%1").arg(int(w.isProfileSaving())),
                        QStringLiteral("splash=%1").arg(int(splashShown()))}
                .join('\t');
        if (always || state != m_last) {
            m_last = state;
            reply(state);
        }
    }

    static bool splashShown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<SwitcherSplashScreen*>(w) && w->isVisible())
                return true;
        return false;
    }
    static ProfileIndicator* indicator(SwitcherWindow& w)
    {
        return qobject_cast<ProfileIndicator*>(w.footer()->profileIndicator());
    }

    // A widget pointer: while the window is being destroyed it is no SwitcherWindow any more, and
    // window() gives null then (a tick can fire inside its destruction).
    QPointer<QWidget> m_widget;
    SwitcherWindow* window() const { return qobject_cast<SwitcherWindow*>(m_widget.data()); }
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
