/*
 * Joins a row of tabs, a notice line and a footer with a menu, Cancel and Save into one settings
 * page. Status travels up: a tab reports a change, the tabbed pages reduce all tabs to one status,
 * and the page hands that to the footer, which enables or disables Save. Button presses travel
 * from the footer to the page, which recalls the preset or applies the changes and then asks to be
 * closed. A tab's index in the page stack is also its button's id in the button group, and the
 * lookups depend on the two staying equal.
 */
#include "SettingsPage.h"

#include "CardButtons.h"
#include "CardSections.h"
#include "CommonGui.h"
#include "HighDpiPixmap.h"
#include "SetupColourPalette.h"
#include "SettingsTab.h"
#include "TightLayouts.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QStackedWidget>

namespace {
using P = ColourPalette;
} // namespace

SettingsPage::SettingsPage(QWidget* parent)
    : StatusPage(parent), m_tabbedPages(new CardTabbedPages(ColourPalette::kAccentColour, this)), m_footer(new CardFooter(this)),
      m_notice(createNoticeLabel(this))
{
    auto* layout = new TightVBoxLayout(this);
    layout->addWidget(m_tabbedPages);
    layout->addWidget(m_notice);
    layout->addWidget(new CardSeparatorDark(this));
    layout->addWidget(m_footer);
    connect(m_tabbedPages, &CardTabbedPages::settingsStatusChanged, this, &SettingsPage::onTabSettingsStatusChange);
    connect(m_footer, &CardFooter::cancelPressed, this, &SettingsPage::onCancelPressed);
    connect(m_footer, &CardFooter::savePressed, this, &SettingsPage::onSavePressed);
    connect(m_footer, &CardFooter::menuOptionPressed, this, &SettingsPage::menuOptionPressed);
}

// The label starts hidden, so it takes no room in the layout until showNotice gives it text.
// Plain-text format makes any markup in a notice appear literally.
QLabel* SettingsPage::createNoticeLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(CommonGui::font(CommonGui::Regular12));
    label->setContentsMargins(30, 6, 30, 6);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(ColourPalette::toHtmlQString(ColourPalette::kAmapolaRed)));
    label->hide();
    return label;
}

// An empty text hides the label and gives its space back to the tabs.
void SettingsPage::showNotice(const QString& text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

int SettingsPage::addTab(SettingsTab* tab, QString title) { return m_tabbedPages->addTab(tab, title); }
int SettingsPage::numTabs() const { return m_tabbedPages->numTabs(); }
SettingsTab* SettingsPage::getTab(int index) const { return m_tabbedPages->getTab(index); }
SettingsTab* SettingsPage::getTab(QString title) const { return m_tabbedPages->getTab(title); }
int SettingsPage::currentTab() const { return m_tabbedPages->currentTab(); }
void SettingsPage::selectTab(int index) { m_tabbedPages->selectTab(index); }
void SettingsPage::showTab(QString title, bool show) { m_tabbedPages->showTab(title, show); }
void SettingsPage::setSettingsButtonVisible(bool visible) { m_footer->setSettingsButtonVisible(visible); }
void SettingsPage::setSettingsButtonEnabled(bool enabled) { m_footer->setSettingsButtonEnabled(enabled); }
void SettingsPage::clearMenu() { m_footer->clearSettingsMenu(); }
QAction* SettingsPage::addMenuOption(const QString& text, int tag) { return m_footer->addSettingsOption(text, tag); }
QAction* SettingsPage::addSeparator() { return m_footer->addSeparator(); }
QAction* SettingsPage::addSubMenu(QMenu* menu) { return m_footer->addSubMenu(menu); }
void SettingsPage::setIsImmediateApply(bool flag) { m_footer->setIsImmediateApply(flag); }
void SettingsPage::setDeviceHasNoSettings() { m_footer->setDeviceHasNoSettings(); }

// Sets the footer directly, without touching the status the tabs have reported. The setting
// therefore lasts until the tabs' combined status next changes, when onTabSettingsStatusChange
// overwrites it.
void SettingsPage::enableSaveButton(bool enable)
{
    m_footer->setSettingsStatus(enable ? SettingsChanged : SettingsInvalid);
}

void SettingsPage::onTabSettingsStatusChange() { m_footer->setSettingsStatus(m_tabbedPages->status()); }

// The preset is recalled before closePage is emitted, because a slot connected to that signal may
// take the page down.
void SettingsPage::onCancelPressed()
{
    recallRemotePreset();
    emit closePage();
}

void SettingsPage::onSavePressed()
{
    m_footer->setFocus(Qt::OtherFocusReason); // an edit in progress finishes first
    applyChanges();
    emit closePage();
}

TabButton::TabButton(QString title)
    : QAbstractButton(nullptr), m_title(std::move(title)), m_alertPixmap(GetHighDpiPixmapIfRequired(QStringLiteral(":/Field_Icon_Alert")))
{
    setFont(CommonGui::font(CommonGui::Regular13));
    setCheckable(true);
    const QFontMetrics m(font());
    const int tw = m.horizontalAdvance(m_title);
    const int h = m.height();
    const int d = m.descent();
    // Both corners are inclusive, so the rectangle is exactly one font height tall and its text
    // baseline sits at y = 21 whatever the font. With height 17 and descent 4 it runs from 8 to
    // 24, and 8 plus the ascent of 13 is 21. The width is the title's plus 14, which leaves slack
    // for the semibold face used when checked, as the title is measured in the regular one.
    m_textRect = QRect(QPoint(0, d - h + 21), QPoint(tw + 13, d + 20));
    setFixedSize(tw + 24, 36);
}

void TabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (isChecked()) {
        p.setFont(CommonGui::font(CommonGui::Semibold13));
        p.setPen(QPen(ColourPalette::kAccentColour, 3));
        // The 3-pixel pen is centred on the last row of the 36-pixel button, so its lower part is
        // clipped. The line stops 10 pixels short of the right edge, in the strip kept free of
        // text.
        p.drawLine(0, 35, width() - 10, 35);
        p.setPen(P::kWinterSkyGray);
    } else {
        p.setFont(CommonGui::font(CommonGui::Regular13));
        p.setPen(P::kRaincloudGray);
    }
    p.drawText(m_textRect, Qt::AlignCenter, m_title);
    if (m_alertVisible)
        p.drawPixmap(width() - 17, 0, m_alertPixmap);
}

CardTabbedPages::CardTabbedPages(QColor colour, QWidget* parent)
    : QWidget(parent), m_colour(colour), m_buttonGroup(new QButtonGroup(this)), m_tabBar(new TightHBoxLayout), m_pages(new QStackedWidget(this))
{
    auto* layout = new TightVBoxLayout(this);
    layout->addLayout(m_tabBar);
    layout->addWidget(m_pages, 1);
    m_tabBar->addStrut(26);
    m_tabBar->addSpacing(30);
    // This stretch must stay the last item of the bar: it pushes the tabs to the left, and addTab
    // finds its insertion point by counting back from it.
    m_tabBar->addStretch();
    connect(m_buttonGroup, &QButtonGroup::idClicked, this, &CardTabbedPages::onButtonClicked);
}

// Puts the tab in the stack and gives its button the same number as id. The status is recomputed
// at the end, since the new tab may already be changed or invalid.
int CardTabbedPages::addTab(SettingsTab* tab, const QString& title)
{
    connect(tab, &SettingsTab::settingsStatusChanged, this, &CardTabbedPages::onPageStatusChange);
    const int index = m_pages->addWidget(tab);
    auto* button = new TabButton(title);
    m_buttonGroup->addButton(button, index);
    // The position of the closing stretch. The bar starts with strut, spacing and stretch, so the
    // first button goes in at 2 and its spacer at 3, moving the stretch to 4, where the second
    // button goes.
    const int stretch = m_tabBar->count() - 1;
    m_tabBar->insertWidget(stretch, button);
    m_tabBar->insertSpacing(stretch + 1, 15);
    if (index == m_currentIndex)
        button->setChecked(true);
    onPageStatusChange();
    return index;
}

int CardTabbedPages::numTabs() const { return m_pages->count(); }

SettingsTab* CardTabbedPages::getTab(int index) const { return qobject_cast<SettingsTab*>(m_pages->widget(index)); }

TabButton* CardTabbedPages::tabButton(int index) const { return qobject_cast<TabButton*>(m_buttonGroup->button(index)); }

// Titles are compared exactly, and null is returned when none matches. The cast holds because
// addTab puts only TabButtons in the group.
SettingsTab* CardTabbedPages::getTab(QString title) const
{
    for (QAbstractButton* b : m_buttonGroup->buttons())
        if (static_cast<TabButton*>(b)->title() == title)
            return getTab(m_buttonGroup->id(b));
    return nullptr;
}

int CardTabbedPages::currentTab() const { return m_pages->currentIndex(); }

// Checking a button in code does not emit idClicked, so onButtonClicked and its tab hooks do not
// run from here. An index without a tab changes nothing.
void CardTabbedPages::selectTab(int index)
{
    if (QAbstractButton* b = m_buttonGroup->button(index))
        b->setChecked(true);
    m_pages->setCurrentIndex(index);
}

// Hides or shows the button of the first tab with this title; the page itself stays in the stack.
// It walks the layout rather than the button group because the spacer to adjust is the item right
// after the button.
void CardTabbedPages::showTab(QString title, bool show)
{
    for (int i = 0; i < m_tabBar->count(); ++i) {
        auto* button = qobject_cast<TabButton*>(m_tabBar->itemAt(i)->widget());
        if (!button || button->title() != title)
            continue;
        button->setVisible(show);
        if (i + 1 < m_tabBar->count())
            if (QSpacerItem* spacer = m_tabBar->itemAt(i + 1)->spacerItem()) {
                // Without this a hidden tab would leave its 15-pixel gap in the row. The layout
                // must be invalidated afterwards for the new spacer size to take effect.
                spacer->changeSize(show ? 15 : 0, show ? 1 : 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
                m_tabBar->invalidate();
            }
        return;
    }
}

void CardTabbedPages::setTabAlertVisible(int index, bool visible)
{
    if (TabButton* b = tabButton(index)) {
        b->setAlertVisible(visible);
        b->update();
    }
}

// Combines the status of all tabs, hidden ones included, by taking the highest enum value, so the
// order of the enum's values matters. A tab that is no longer invalid loses its alert here, but an
// invalid one gains none: that waits until the user leaves it. The signal goes out only when the
// combined status differs from the last one.
void CardTabbedPages::onPageStatusChange()
{
    SettingsPage::SettingsStatus worst = SettingsPage::SettingsUnchanged;
    for (int i = 0; i < numTabs(); ++i) {
        SettingsTab* tab = getTab(i);
        if (tab->settingsStatus() != SettingsPage::SettingsInvalid)
            setTabAlertVisible(i, false);
        worst = qMax(worst, tab->settingsStatus());
    }
    if (worst != m_status) {
        m_status = worst;
        emit settingsStatusChanged();
    }
}

// Marks the tab being left if it is invalid, then switches. The old tab's hook runs while its page
// is still showing, and the new tab's hook runs once its page is in front.
void CardTabbedPages::onButtonClicked(int id)
{
    SettingsTab* old = getTab(m_currentIndex);
    if (old && old->settingsStatus() == SettingsPage::SettingsInvalid)
        setTabAlertVisible(m_currentIndex, true);
    SettingsTab* now = getTab(id);
    // A click on the tab already recorded as current runs neither hook.
    if (old == now) {
        m_currentIndex = id;
        m_pages->setCurrentIndex(id);
        return;
    }
    if (old)
        old->onTabDeselected();
    m_currentIndex = id;
    m_pages->setCurrentIndex(id);
    if (now)
        now->onTabSelected();
}

CardFooter::CardFooter(QWidget* parent)
    : QFrame(parent),
      m_settingsButton(new FlatImageButton(QStringLiteral(":/Settings"), this)),
      m_settingsMenu(new CardPopupMenu(this)),
      m_cancelButton(new CardPushButton(tr("Cancel"), this, 114, 25)),
      m_saveButton(new CardPushButton(tr("Save"), this, 114, 25))
{
    setFixedHeight(66);
    setObjectName(QStringLiteral("cardFooter"));
    // The object name in the selector limits the gradient and rounded corners to this frame, so
    // the buttons inside do not inherit them.
    setStyleSheet(QStringLiteral("#cardFooter {\tbackground: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 "
                                 "%2);\tborder-width: 10; border-bottom-left-radius: 10; border-bottom-right-radius: "
                                 "10;}")
                      .arg(P::toHtmlQString(P::kMilkGray), P::toHtmlQString(P::kBonesGray)));
    m_settingsButton->setPressedImage(QStringLiteral(":/Settings_Push"));
    m_settingsButton->setDisabledImage(QStringLiteral(":/Settings_Disabled"));
    m_settingsButton->move(36, (66 - m_settingsButton->height()) / 2);
    connect(m_settingsButton, &QAbstractButton::clicked, this, &CardFooter::onSettingsPressed);
    connect(m_settingsMenu, &CardPopupMenu::menuOptionPressed, this, &CardFooter::menuOptionPressed);
    for (CardPushButton* b : {m_cancelButton, m_saveButton})
        b->setFixedSize(112, 24);
    // Both buttons are 24 high, so y = 21 centres them in the 66-pixel footer. Cancel ends at 348
    // + 112 = 460, 18 pixels before Save, and Save ends at 590, 30 short of the card's 620-pixel
    // body.
    m_cancelButton->move(348, 21);
    m_saveButton->move(478, 21);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &CardFooter::cancelPressed);
    connect(m_saveButton, &QAbstractButton::clicked, this, &CardFooter::savePressed);
}

void CardFooter::setSettingsButtonVisible(bool visible) { m_settingsButton->setVisible(visible); }
void CardFooter::setSettingsButtonEnabled(bool enabled) { m_settingsButton->setEnabled(enabled); }

// Save is available without any edits too; only an invalid status disables it.
void CardFooter::setSettingsStatus(SettingsPage::SettingsStatus status)
{
    if (status == SettingsPage::SettingsUnchanged || status == SettingsPage::SettingsChanged)
        m_saveButton->setEnabled(true);
    else if (status == SettingsPage::SettingsInvalid)
        m_saveButton->setEnabled(false);
}

void CardFooter::clearSettingsMenu() { m_settingsMenu->clear(); }
QAction* CardFooter::addSettingsOption(const QString& text, int id) { return m_settingsMenu->addOption(text, id, false); }
QAction* CardFooter::addSeparator() { return m_settingsMenu->addSeparator(); }
QAction* CardFooter::addSubMenu(QMenu* menu) { return m_settingsMenu->addMenu(menu); }

// Shows both Save and Cancel for true and hides both for false.
void CardFooter::setIsImmediateApply(bool flag)
{
    m_saveButton->setVisible(flag);
    m_cancelButton->setVisible(flag);
}

// The relabelled button still emits savePressed, so closing this way passes through the page's
// onSavePressed, including applyChanges.
void CardFooter::setDeviceHasNoSettings()
{
    m_saveButton->setText(tr("Close"));
    m_cancelButton->hide();
}

void CardFooter::onSettingsPressed()
{
    // Emitted before the empty check, so a directly connected slot can still fill the menu for
    // this press.
    emit settingsButtonPushed();
    if (m_settingsMenu->isEmpty())
        return;
    // Opens the menu upwards, its lower edge 5 pixels above the button: a menu 100 high is placed
    // at y = -105 relative to the button's top.
    m_settingsMenu->popup(m_settingsButton->mapToGlobal(QPoint(0, -m_settingsMenu->sizeHint().height() - 5)));
}
