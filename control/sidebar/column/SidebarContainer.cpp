/*
 * Builds a row of tab buttons over a stack of scrolling views and fills the views with palettes
 * for the bound switcher. Button id, stack page, SidebarView and SidebarModel share one index, the
 * tab number, so a click selects its page directly and a model's signals go to the view of the
 * same number. setSwitcher deletes the old models and builds new ones; block lists and the
 * small-screen mode are passed to the models present at the call, so they belong after it. Two
 * shadow overlays follow the scroll bar of the page in front and are connected anew at each page
 * change.
 */
#include "SidebarContainer.h"

#include "ColourPalette.h"
#include "Settings.h"
#include "SidebarCarousel.h"
#include "SidebarModel.h"
#include "SidebarView.h"
#include "StretchPixmapButton.h"
#include "SwitcherCapabilities.h"
#include "SwitcherPainter.h"
#include "SwitcherPixmap.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>

namespace {

// The macro only marks the texts for the translation files; the lookup happens in the constructor,
// because a static table is filled before a translator can be installed.
const char* const kTabNames[SidebarContainer::kNumberOfTabs] = {
    QT_TRANSLATE_NOOP("SidebarContainer", "Palettes"), QT_TRANSLATE_NOOP("SidebarContainer", "Media Players"),
    QT_TRANSLATE_NOOP("SidebarContainer", "Output")};

// Read once, on the first construction in the process.
int kStartingTab = -1;

constexpr int kShadowHeight = 35;
// Scroll distance at which a shadow reaches its full depth; closer to the end of the range it
// fades in proportion.
constexpr double kShadowReach = 70;

struct Slices {
    const char* left;
    const char* middle;
    const char* right;
};
// Indexed by tab, like the two tables below. Only the first tab has an outer left end and only the
// last an outer right one, so the buttons, laid out without spacing, join into one bar. Another
// tab needs a row in all three tables.
const Slices kNormal[3] = {
    {":/Common_Ixor_Button_Mix_Left_Outer.png", ":/Common_Ixor_Button_Mix_Middle.png", ":/Common_Ixor_Button_Mix_Middle.png"},
    {":/Common_Ixor_Button_Mix_Right_Inner.png", ":/Common_Ixor_Button_Mix_Middle.png", ":/Common_Ixor_Button_Mix_Middle.png"},
    {":/Common_Ixor_Button_Mix_Right_Inner.png", ":/Common_Ixor_Button_Mix_Middle.png", ":/Common_Ixor_Button_Mix_Right_Outer.png"}};
const Slices kPressed[3] = {
    {":/Common_Ixor_Button_Mix_Left_Outer_Push.png", ":/Common_Ixor_Button_Mix_Middle_Push.png", ":/Common_Ixor_Button_Mix_Middle_Push.png"},
    {":/Common_Ixor_Button_Mix_Right_Inner_Push.png", ":/Common_Ixor_Button_Mix_Middle_Push.png", ":/Common_Ixor_Button_Mix_Middle_Push.png"},
    {":/Common_Ixor_Button_Mix_Right_Inner_Push.png", ":/Common_Ixor_Button_Mix_Middle_Push.png", ":/Common_Ixor_Button_Mix_Right_Outer_Push.png"}};
const Slices kChecked[3] = {
    {":/Common_Ixor_Button_Mix_Left_Outer_Active.png", ":/Common_Ixor_Button_Mix_Middle_Active.png", ":/Common_Ixor_Button_Mix_Middle_Active.png"},
    {":/Common_Ixor_Button_Mix_Right_Inner_Active.png", ":/Common_Ixor_Button_Mix_Middle_Active.png", ":/Common_Ixor_Button_Mix_Middle_Active.png"},
    {":/Common_Ixor_Button_Mix_Right_Inner_Active.png", ":/Common_Ixor_Button_Mix_Middle_Active.png", ":/Common_Ixor_Button_Mix_Right_Outer_Active.png"}};

SwitcherPixmap pix(const char* path) { return SwitcherPixmap(QString::fromLatin1(path)); }

} // namespace

// Rows are read up to the first -1; the zeros behind it are padding, although 0 is itself a kind
// in the first row. That first row is full: six kinds and the end mark.
const int SidebarContainer::modelContents[kNumberOfTabs][7] = {
    {0, 2, 3, 4, 5, 6, -1}, {1, 9, -1, 0, 0, 0, 0}, {12, 11, 7, 8, 10, 13, -1}};

int SidebarContainer::startingTab() { return kStartingTab; }

SidebarContainer::SidebarContainer(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_buttons(new QButtonGroup(this)), m_topShadow(nullptr),
      m_bottomShadow(nullptr)
{
    setObjectName(QStringLiteral("SidebarContainer"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedWidth(330);

    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setRowStretch(1, 1);
    // The left margin of one pixel keeps the children off the line paintEvent draws at x = 0.
    grid->setContentsMargins(1, 0, 0, 0);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 9, 10, 7);
    row->setSpacing(0);
    row->addStretch();
    for (int i = 0; i < kNumberOfTabs; ++i) {
        auto* button = new StretchPixmapButton(this, ColourPalette::kDawnOrange, 0);
        button->setText(QCoreApplication::translate("SidebarContainer", kTabNames[i], "Switcher sidebar tab button"));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setNormalPixmaps(pix(kNormal[i].left), pix(kNormal[i].middle), pix(kNormal[i].right));
        button->setPressedPixmaps(pix(kPressed[i].left), pix(kPressed[i].middle), pix(kPressed[i].right));
        button->setCheckedPixmaps(pix(kChecked[i].left), pix(kChecked[i].middle), pix(kChecked[i].right));
        m_buttons->addButton(button, i);
        row->addWidget(button, 1);
    }
    row->addStretch();
    grid->addLayout(row, 0, 0);

    grid->addWidget(m_stack, 1, 0);
    // The views go in before currentChanged is connected. The first page added becomes current and
    // emits that signal, which would hand tab 0 to the settings before the stored tab is read
    // below, and would reach the shadows while they are still null.
    for (int i = 0; i < kNumberOfTabs; ++i)
        m_stack->addWidget(new SidebarView(m_stack));

    connect(m_buttons, &QButtonGroup::idClicked, m_stack, &QStackedWidget::setCurrentIndex);

    m_topShadow = new ShadowOverlay(2, this);
    m_bottomShadow = new ShadowOverlay(3, this);

    connect(m_stack, &QStackedWidget::currentChanged, this, &SidebarContainer::updateShadowsConnections);
    connect(m_stack, &QStackedWidget::currentChanged, Settings::getInstance(), &Settings::setCurrentSidebarPalletIndex);

    // Later containers open on the same tab as the first one, whatever has been stored since.
    if (kStartingTab < 0) {
        // A stored index outside the tabs opens the first.
        const int stored = Settings::getInstance()->getCurrentSidebarPalletIndex();
        kStartingTab = stored >= 0 && stored < kNumberOfTabs ? stored : 0;
    }
    m_buttons->button(kStartingTab)->click();
    // For tab 0 the page is already current, so the click emits no currentChanged and the shadows
    // would stay unconnected without this call. For another tab the work is done twice, which
    // leaves no duplicates because old connections are dropped first.
    updateShadowsConnections(kStartingTab);
}

// The models have to go while their views still exist, because each one emits itemsCleared as it
// dies. Left to the base class as mere children, they would be deleted after this class's members
// are gone.
SidebarContainer::~SidebarContainer() { setSwitcher(nullptr, nullptr, nullptr); }

// Null for an index without a page.
SidebarView* SidebarContainer::view(int tab) const { return qobject_cast<SidebarView*>(m_stack->widget(tab)); }

StretchPixmapButton* SidebarContainer::tabButton(int tab) const
{
    return qobject_cast<StretchPixmapButton*>(m_buttons->button(tab));
}

void SidebarContainer::setSwitcher(IVynSwitcher* switcher, MediaLibController* controller, StreamMenu* menu)
{
    // The member list is emptied before the deletes, so a slot run by a dying model finds no
    // deleted entries in it.
    const QList<SidebarModel*> old = m_models;
    m_models.clear();
    for (SidebarModel* model : old)
        delete model;
    m_switcher = switcher;
    if (!switcher)
        return;

    // No player and one player both give the singular.
    tabButton(1)->setText(SwitcherCapabilities::MediaPlayerCount(switcher) < 2
                              ? QCoreApplication::translate("SidebarContainer", "Media Player", "Switcher sidebar tab button")
                              : QCoreApplication::translate("SidebarContainer", "Media Players"));

    for (int i = 0; i < kNumberOfTabs; ++i) {
        auto* model = new SidebarModel(this);
        m_models.append(model);
        SidebarView* v = view(i);
        // Connected before the first createItem, since an item is announced once, by signal, while
        // it is made; connected later, the view would miss it.
        connect(model, &SidebarModel::itemCreated, v, &SidebarView::addItem);
        connect(model, &SidebarModel::itemRemoved, v, &SidebarView::removeItem);
        connect(model, &SidebarModel::itemsCleared, v, &SidebarView::removeAllItems);
        connect(model, &SidebarModel::visibilityToggled, v, &SidebarView::toggleVisibility);
        for (int k = 0; k < 7 && modelContents[i][k] >= 0; ++k)
            model->createItem(SidebarModelItemId(modelContents[i][k]), switcher, controller, menu);
    }
}

void SidebarContainer::setActiveMEBlocks(QList<int> blocks)
{
    m_activeBlocks = blocks;
    for (SidebarModel* model : m_models)
        model->setActiveMEBlocks(blocks);
}

void SidebarContainer::setSmallScreenMode(bool smallScreenMode)
{
    m_smallScreen = smallScreenMode;
    for (SidebarModel* model : m_models)
        model->setSmallScreenMode(smallScreenMode);
}

// The argument is ignored and the page is read from the stack. Without the disconnect, each return
// to a tab would add another pair of connections to its scroll bar.
void SidebarContainer::updateShadowsConnections(int)
{
    for (const QMetaObject::Connection& c : m_shadowConnections)
        disconnect(c);
    m_shadowConnections.clear();
    if (SidebarView* v = qobject_cast<SidebarView*>(m_stack->currentWidget())) {
        QScrollBar* bar = v->verticalScrollBar();
        m_shadowConnections << connect(bar, &QScrollBar::valueChanged, this, &SidebarContainer::updateShadowDepth);
        m_shadowConnections << connect(bar, &QScrollBar::rangeChanged, this, &SidebarContainer::updateShadowLayout);
    }
    updateShadowDepth();
}

void SidebarContainer::updateShadowDepth()
{
    auto* v = qobject_cast<SidebarView*>(m_stack->currentWidget());
    if (!v)
        return;
    const QScrollBar* bar = v->verticalScrollBar();
    const int value = bar->value();
    const int maximum = bar->maximum();
    // At value 35 of a maximum of 100 the top depth is 35 / 70 = 0.5 and the bottom depth 65 / 70,
    // about 0.93. At either end of the range the shadow on that side gets 0.
    m_topShadow->setDepth(std::min<double>(value, kShadowReach) / kShadowReach);
    m_bottomShadow->setDepth(std::min<double>(maximum - value, kShadowReach) / kShadowReach);
}

void SidebarContainer::updateShadowLayout()
{
    // The overlays are in no layout and must be placed by hand. They are siblings of the stack, so
    // its geometry applies to them directly: with the stack at y 50 and 600 high, the bottom strip
    // starts at 50 + 600 - 35 = 615.
    const QRect g = m_stack->geometry();
    m_topShadow->setGeometry(g.x(), g.y(), g.width(), kShadowHeight);
    m_bottomShadow->setGeometry(g.x(), g.y() + g.height() - kShadowHeight, g.width(), kShadowHeight);
    m_topShadow->raise();
    m_bottomShadow->raise();
    updateShadowDepth();
}

void SidebarContainer::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    SwitcherPainter painter(this);
    painter->setBrush(Qt::NoBrush);
    painter.setPen(ColourPalette::kBlack);
    painter.drawLines({QLine(0, 0, 0, height() - 1)});
}

void SidebarContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateShadowLayout();
}

void SidebarContainer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateShadowLayout();
}
