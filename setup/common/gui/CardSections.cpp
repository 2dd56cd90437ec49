/*
 * Provides the popup menu, the section and bookmark rows, and a popup window that hides itself
 * when it loses activation. CardPopupMenu turns a triggered action into the id given for it. For
 * bookmarks, a click on BookmarkSelector opens its BookmarkMenu, whose buttons report their index
 * through a signal mapper; the menu emits that index, the selector passes it on, and the popup
 * hides.
 */
#include "CardSections.h"

#include "CommonGui.h"
#include "SetupColourPalette.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalMapper>

namespace {
using P = ColourPalette;
} // namespace

CardPopupMenu::CardPopupMenu(QWidget* parent) : QMenu(parent)
{
    setFont(CommonGui::font(CommonGui::Regular13));
    setStyleSheet(QStringLiteral("QMenu {\tbackground-color: white;\tborder: 0px transparent; border-radius: 8px;\t"
                                 "margin-top, margin-bottom: 11px; margin-left, margin-right: 0px;}QMenu:item {\t"
                                 "background-color: white;\tcolor: %1;\tpadding-left: 25px; padding-right: 25px; "
                                 "padding-top: 1px; padding-bottom: 1px;}QMenu:item:selected {\tbackground-color: "
                                 "%2;}QMenu::indicator:checked {\timage: url(\":/Tick\");}")
                      .arg(P::toHtmlQString(P::kWinterSkyGray), P::toHtmlQString(P::kBonesGray)));
}

// Options added from here until endExclusiveGroup() join this group, in which one checked action
// unchecks the others.
void CardPopupMenu::beginExclusiveGroup() { m_group = new QActionGroup(this); }
// Only ends the adding. The group is a child of the menu, so it lives on and keeps its actions
// exclusive.
void CardPopupMenu::endExclusiveGroup() { m_group = nullptr; }

QAction* CardPopupMenu::addOption(const QString& text, int id, bool checkable)
{
    QAction* action = addAction(text);
    // The id is captured by value. QAction emits triggered on activation and not on setChecked(),
    // so selectOption() changes the tick without sending menuOptionPressed.
    connect(action, &QAction::triggered, this, [this, id] { emit menuOptionPressed(id); });
    // Reusing an id redirects option() and selectOption() to the new action; the earlier one stays
    // in the menu and still reports that id.
    m_actions[id] = action;
    if (m_group)
        m_group->addAction(action);
    if (checkable)
        action->setCheckable(true);
    return action;
}

void CardPopupMenu::selectOption(int id, bool checked)
{
    // An unknown id, or one whose action has been deleted, gives null and is ignored.
    if (QAction* action = option(id))
        action->setChecked(checked);
}

void CardPopupMenu::raiseMenuAbove(QWidget* widget, QPoint point)
{
    // Lifts the menu by its own height so that its lower edge meets the point: with a height of
    // 120, a point at y 0 puts the top at y -120 in the widget's coordinates.
    popup(widget->mapToGlobal(point - QPoint(0, sizeHint().height())));
}

void CardPopupMenu::raiseMenuBelow(QWidget* widget, QPoint point) { popup(widget->mapToGlobal(point)); }

CardSection::CardSection(const QString& title, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(47);
    if (!title.isEmpty()) {
        QLabel* label = CommonGui::label(CommonGui::Semibold13, P::kWinterSkyGray, this);
        label->setText(title);
        label->move(30, 11);
    }
}

void CardSection::showSection()
{
    // addRow() only stores pointers and does not make rows children of the section, so each has to
    // be switched separately. For the same reason a row must be taken out with removeRow() before
    // it is deleted.
    for (QWidget* row : m_rows)
        row->setVisible(true);
    setVisible(true);
}

void CardSection::hideSection()
{
    for (QWidget* row : m_rows)
        row->setVisible(false);
    setVisible(false);
}

CardBookmark::CardBookmark(const QString& title, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(22);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget { background: white; }"));
    QLabel* label = CommonGui::label(CommonGui::Regular13, P::kWinterSkyGray, this);
    label->setFixedSize(620, 16);
    label->setAlignment(Qt::AlignCenter);
    label->setText(title);
    label->move(0, 4);
}

QList<PopupWidget*> PopupWidget::s_allPopups;

PopupWidget::PopupWidget(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    s_allPopups.append(this);
}

// The list holds raw pointers, so each popup must leave it here or hideAll() would reach a
// destroyed object.
PopupWidget::~PopupWidget() { s_allPopups.removeOne(this); }

void PopupWidget::hideAll()
{
    for (PopupWidget* p : s_allPopups)
        p->hide();
}

void PopupWidget::showAt(const QPoint& point)
{
    show();
    move(point);
}

void PopupWidget::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Uses the primary screen if the popup has none, and gives up if there is no screen at all.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QRect r = frameGeometry();
    if (area.contains(r))
        return;
    // Collects the smallest shift that brings the popup inside. On a screen whose right edge is
    // 1919, a popup ending at 1950 gets x -31. The left and top edges are tested first, so a popup
    // too large for the screen that overhangs both sides is aligned to them.
    QPoint by;
    if (r.left() < area.left())
        by.rx() = area.left() - r.left();
    else if (r.right() > area.right())
        by.rx() = area.right() - r.right();
    if (r.top() < area.top())
        by.ry() = area.top() - r.top();
    else if (r.bottom() > area.bottom())
        by.ry() = area.bottom() - r.bottom();
    move(pos() + by);
}

bool PopupWidget::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate) {
        // Sent before hide(), so receivers still find the popup visible.
        emit aboutToHide();
        hide();
    }
    return QDialog::event(event);
}

BookmarkMenu::BookmarkMenu(QWidget* parent) : PopupWidget(parent), m_frame(new QFrame(this)), m_mapper(new QSignalMapper(this))
{
    // Makes the window itself see-through, so that the rounded corners of the white frame show.
    setAttribute(Qt::WA_TranslucentBackground);
    m_frame->setStyleSheet(QStringLiteral("QFrame { border-radius: 8px; border: none; background-color: white; }"));
    setFixedSize(94, 22);
    m_frame->setFixedSize(94, 22);
    connect(m_mapper, &QSignalMapper::mappedInt, this, &BookmarkMenu::onBookmarkSelected);
}

void BookmarkMenu::addBookmark(const QString& text)
{
    auto* button = new QPushButton(text, m_frame);
    button->setFlat(true);
    button->setFont(CommonGui::font(CommonGui::Regular13));
    button->setFixedSize(94, 30);
    button->setStyleSheet(QStringLiteral("QPushButton { margin: 0px; padding: 0px; border: 0px; color: %1; background: "
                                         "white; }")
                              .arg(P::toHtmlQString(P::kWinterSkyGray)));
    // Entries are 30 high below an 11 pixel margin. The third one, with m_count 2, starts at 71
    // and ends at 101; the height of 52 + 60 = 112 leaves 11 below it.
    button->move(0, 11 + 30 * m_count);
    connect(button, &QPushButton::clicked, m_mapper, qOverload<>(&QSignalMapper::map));
    // Maps the count before it is raised, so bookmarks are numbered from 0 in the order they were
    // added.
    m_mapper->setMapping(button, m_count);
    setFixedSize(94, 52 + 30 * m_count);
    m_frame->setFixedSize(94, 52 + 30 * m_count);
    ++m_count;
}

void BookmarkMenu::onBookmarkSelected(int bookmark)
{
    // Receivers connected directly run before hide(), so they must not delete the popup.
    emit bookmarkSelected(bookmark);
    hide();
}

BookmarkSelector::BookmarkSelector(QWidget* parent) : QPushButton(parent), m_menu(new BookmarkMenu(this))
{
    // The style sheet below selects by this name, which keeps the border picture off the child
    // popup; the two must change together.
    setObjectName(QStringLiteral("bookmarkSelector"));
    setFlat(true);
    setFixedSize(145, 29);
    setText(tr("Jump to"));
    setStyleSheet(QStringLiteral("#bookmarkSelector { border-image: url(\":/Dropdown\") 4px 12px 4px 4px; border: 4px "
                                 "12px 4px 4px; }"));
    connect(m_menu, &BookmarkMenu::bookmarkSelected, this, &BookmarkSelector::bookmarkSelected);
    connect(this, &QPushButton::clicked, this, &BookmarkSelector::onRaiseBookmarkMenu);
}

void BookmarkSelector::onRaiseBookmarkMenu()
{
    QWidget* top = window();
    // window() returns an ancestor or the button itself, which mapTo() requires of its target.
    m_menu->showAt(top->pos() + mapTo(top, QPoint(50, 23)));
}
