/*
 * Builds the DVE page and keeps it in step with a switcher model. User actions go out as signals,
 * and slots set the controls again when the model reports back. All style buttons sit in one list
 * whose order ties them to their pages by arithmetic. setSupportedStyles hides the buttons that
 * are not offered and refills the carousel, so a carousel index need not equal a group index. The
 * chosen style and the two key boxes decide which fill and key controls are usable, and
 * updateLayout stacks everything from top to bottom.
 */
#include "SidebarWidgetDVETransition.h"

#include "SidebarCarousel.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarModelTransitions.h"
#include "SidebarValueControls.h"
#include "SidebarView.h"
#include "VynSwitcherCodes.h"

#include <QGridLayout>
#include <QLabel>

#include <memory>
#include <new>

namespace {

constexpr int kFragmentWidth = 272;

// One row per style button. The row number becomes the button's index in m_buttons, and the page
// arithmetic relies on it, so rows cannot be moved or inserted without changing the 8 and 32 used
// below.
struct StyleRow {
    int tile; // grid cell 1..9 row by row, -1 for a graphic style
    const char* image;
    char code[5];
};
// Button order: four group pages of eight, then the three graphic styles.
const StyleRow kStyles[35] = {
    {1, "Swoosh", "sutl"},   {2, "Swoosh", "sutc"},   {3, "Swoosh", "sutr"},   {4, "Swoosh", "sulc"},
    {6, "Swoosh", "surc"},   {7, "Swoosh", "subl"},   {8, "Swoosh", "subc"},   {9, "Swoosh", "subr"},
    {1, "Squeeze", "sqtl"},  {2, "Squeeze", "sqtc"},  {3, "Squeeze", "sqtr"},  {4, "Squeeze", "sqlc"},
    {6, "Squeeze", "sqrc"},  {7, "Squeeze", "sqbl"},  {8, "Squeeze", "sqbc"},  {9, "Squeeze", "sqbr"},
    {1, "Spin", "sctr"},     {2, "Spin", "sptl"},     {3, "Spin", "scbr"},     {4, "Spin", "spbl"},
    {6, "Spin", "sptr"},     {7, "Spin", "sctl"},     {8, "Spin", "spbr"},     {9, "Spin", "scbl"},
    {1, "Infinite", "swtl"}, {2, "Infinite", "swtc"}, {3, "Infinite", "swtr"}, {4, "Infinite", "swlc"},
    {6, "Infinite", "swrc"}, {7, "Infinite", "swbl"}, {8, "Infinite", "swbc"}, {9, "Infinite", "swbr"},
    {-1, "CCWSpin", "sgcc"}, {-1, "CWSpin", "sgcw"},  {-1, "LogoWipe", "sglw"}};

// Sidebar_<image>_<tile>_<state>.png for a grid style, Sidebar_<image>_<state>.png for a graphic one.
SwitcherPixmap styleImage(const StyleRow& row, const char* state)
{
    const QString name = row.tile > 0 ? QStringLiteral("Sidebar_%1_%2_%3.png").arg(QLatin1String(row.image)).arg(row.tile).arg(QLatin1String(state))
                                      : QStringLiteral("Sidebar_%1_%2.png").arg(QLatin1String(row.image), QLatin1String(state));
    return SwitcherPixmap(QLatin1String(":/") + name);
}

// Gives both the picture in the centre of a page and the size of a grid cell. It is a local static
// because a QPixmap needs a running GUI application, which globals would come too early for.
const SwitcherPixmap& blankTile()
{
    static const SwitcherPixmap kBlankTilePix(QStringLiteral(":/Sidebar_Swoosh_5_Default.png"));
    return kBlankTilePix;
}

// Grid images larger than a cell (the Swoosh group shares the fly key's wider keypad images) are
// scaled down into it, so every page stays three cells square.
SwitcherPixmap fitCell(const SwitcherPixmap& p, const QSize& cell)
{
    if (p.isNull() || cell.isEmpty() || (p.logicalWidth() <= cell.width() && p.logicalHeight() <= cell.height()))
        return p;
    // QPixmap::scaled counts device pixels while the cell is in logical ones, hence the
    // multiplication and the ratio set on the result. At ratio 2, a 60x40 logical image has 120x80
    // device pixels; for a 40x40 cell it is fitted into 80x80, becomes 80x53 and shows 40 logical
    // pixels wide.
    const qreal ratio = p.devicePixelRatio();
    QPixmap scaled = p.scaled(cell * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return SwitcherPixmap(scaled);
}

// The parent passed in is the palette, not this page, so Qt does not show and hide the arrow with
// the page; showEvent and hideEvent do that. The explicit hide keeps it from appearing with the
// palette while another tab is open.
SidebarWidgetPixmapButton* makeArrow(const char* side, QWidget* parent)
{
    auto image = [side](const char* state) {
        return SwitcherPixmap(QLatin1String(":/") + QStringLiteral("Sidebar_Pager_%1_%2.png").arg(QLatin1String(side), QLatin1String(state)));
    };
    auto* b = new SidebarWidgetPixmapButton(parent, image("Default"), true);
    b->setNormalPixmap(image("Default"), image("Push"));
    b->setHoverPixmap(image("Hover"));
    b->hide();
    return b;
}

// Uses the present position and height of `above`, which must therefore be placed and sized first:
// y 100, height 25 and gap 10 give 135.
void placeBelow(QWidget* w, int x, const QWidget* above, int gap) { w->move(x, above->y() + above->height() + gap); }

bool isGraphic(uint32_t style)
{
    return style == VynFourCC("sgcc") || style == VynFourCC("sgcw") || style == VynFourCC("sglw");
}

// Selects an entry without the list emitting anything, then restores the earlier blocking state,
// so a list that was already blocked stays blocked.
void setIndex(QComboBox* list, int index)
{
    const bool b = list->blockSignals(true);
    list->setCurrentIndex(index);
    list->blockSignals(b);
}

} // namespace

// The order of the steps matters: pages take their buttons from m_buttons, the carousel takes its
// size from the first page, and the enablement call at the end needs the fill and key controls to
// exist.
SidebarWidgetDVETransition::SidebarWidgetDVETransition(QWidget* parent)
    : SidebarWidgetMixTransition(parent),
      m_carousel(nullptr),
      m_groupLabel(nullptr),
      m_indicator(nullptr),
      m_direction(nullptr),
      m_effectsLabel(nullptr),
      m_fillLabel(nullptr),
      m_fillList(nullptr),
      m_keyLabel(nullptr),
      m_keyList(nullptr),
      m_enableKey(nullptr),
      m_premultiplied(nullptr),
      m_keying(nullptr)
{
    // Titles go with pages by position, not by image name: the first page is Push although its
    // images are called Swoosh, and the fourth is Swoosh with images called Infinite.
    m_groupNames << tr("Push", "dve transition style group") << tr("Squeeze", "dve transition style group")
                 << tr("Spin", "dve transition style group") << tr("Swoosh", "dve transition style group");

    const QSize cell = blankTile().logicalSize();
    for (int i = 0; i < 35; ++i) {
        const StyleRow& row = kStyles[i];
        auto image = [&](const char* state) {
            return row.tile > 0 ? fitCell(styleImage(row, state), cell) : styleImage(row, state);
        };
        auto* button = new SidebarWidgetPixmapButton(this, image("Default"), false);
        button->setNormalPixmap(image("Default"), image("Push"));
        button->setCheckedPixmap(image("Active"), image("Push"));
        button->setHoverPixmap(image("Hover"));
        m_buttons.append(StyleButton{VynFourCC(row.code), button});
        if (i >= 32)
            m_graphicButtons.append(button);
    }

    const int tileW = qMax(1, blankTile().logicalWidth());
    const int tileH = qMax(1, blankTile().logicalHeight());
    // Row and column for tiles 1 to 4 and 6 to 9; cell {1, 1} is left out for the blank centre.
    static const int kCells[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    for (int p = 0; p < 4; ++p) {
        auto* page = new QWidget(this);
        page->setObjectName(m_groupNames.at(p));
        page->setContentsMargins(0, 0, 0, 0);
        auto* grid = new QGridLayout(page);
        grid->setSpacing(0);
        grid->setContentsMargins(0, 0, 0, 0);
        // The minimums keep the three by three shape when setSupportedStyles hides some tiles, as
        // a hidden widget takes no room in a layout.
        for (int c = 0; c < 3; ++c) {
            grid->setColumnMinimumWidth(c, tileW);
            grid->setRowMinimumHeight(c, tileH);
        }
        // Page p holds buttons 8p to 8p + 7. For p = 2 and k = 4 that is button 20, sptr with tile
        // 6, which goes to row 1, column 2. Adding it to the grid also makes the page its parent.
        for (int k = 0; k < 8; ++k)
            grid->addWidget(m_buttons[8 * p + k].button, kCells[k][0], kCells[k][1], Qt::AlignLeft | Qt::AlignTop);
        auto* centre = new QLabel(page);
        centre->setPixmap(blankTile());
        grid->addWidget(centre, 1, 1);
        page->setFixedSize(grid->sizeHint());
        page->hide();
        m_pages.append(page);
    }

    m_carousel = new SidebarCarousel(this);
    m_carousel->setFixedSize(m_pages.first()->size());
    m_groupLabel = new SidebarWidgetLabel(LabelText, this);
    m_groupLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_indicator = new SidebarCarouselPageIndicator(this);

    m_prev = makeArrow("Left", parent);
    m_next = makeArrow("Right", parent);
    connect(m_next, &QAbstractButton::clicked, m_carousel, &SidebarCarousel::showNextPage);
    connect(m_prev, &QAbstractButton::clicked, m_carousel, &SidebarCarousel::showPrevPage);
    // The arrows and the indicator only ask the carousel to move; the title and the current mark
    // are updated from its pageChanged.
    connect(m_carousel, &SidebarCarousel::pageChanged, this, &SidebarWidgetDVETransition::onStylePageChanged);
    connect(m_indicator, &SidebarCarouselPageIndicator::pressed, m_carousel, &SidebarCarousel::showPage);

    m_direction = new SidebarFragmentDirection(this);
    m_effectsLabel = new SidebarWidgetLabel(LabelText, this);
    m_effectsLabel->setText(tr("Effects:", "dve transition gfx"));
    m_fillLabel = new SidebarWidgetLabel(LabelText, this);
    m_fillLabel->setText(tr("Fill Source:", "dve transition gfx"));
    m_fillLabel->setFixedHeight(25);
    m_fillList = new SidebarWidgetComboBox(this);
    m_fillList->setFixedSize(kFragmentWidth - 94, 25);
    m_keyLabel = new SidebarWidgetLabel(LabelText, this);
    m_keyLabel->setText(tr("Key Source:", "dve transition gfx"));
    m_keyLabel->setFixedHeight(25);
    m_keyList = new SidebarWidgetComboBox(this);
    m_keyList->setFixedSize(kFragmentWidth - 94, 25);
    m_enableKey = new SidebarWidgetCheckBox(tr("Enable Key", "dve transition"), this);
    m_premultiplied = new SidebarWidgetPropertyCheckBox(tr("Pre Multiplied Key", "dve transition"), this);
    m_keying = new SidebarFragmentKeying(this);

    for (const StyleButton& b : m_buttons)
        connect(b.button, &QAbstractButton::clicked, this, &SidebarWidgetDVETransition::onStyleButtonClicked);
    connect(m_direction, &SidebarFragmentDirection::reverseChanged, this, &SidebarWidgetDVETransition::reverseChanged);
    connect(m_direction, &SidebarFragmentDirection::flipFlopChanged, this, &SidebarWidgetDVETransition::flipFlopChanged);
    // Qt emits activated and clicked for user actions, not for setCurrentIndex or setChecked, so
    // values set from the model do not travel back as user changes.
    connect(m_fillList, QOverload<int>::of(&QComboBox::activated), this, &SidebarWidgetDVETransition::fillSourceChanged);
    connect(m_keyList, QOverload<int>::of(&QComboBox::activated), this, &SidebarWidgetDVETransition::cutSourceChanged);
    connect(m_enableKey, &QAbstractButton::clicked, this, &SidebarWidgetDVETransition::keyEnabledChanged);
    connect(m_premultiplied, &QAbstractButton::clicked, this, &SidebarWidgetDVETransition::premultipliedEnabledChanged);
    connect(m_keying, &SidebarFragmentKeying::clipChanged, this, &SidebarWidgetDVETransition::clipChanged);
    connect(m_keying, &SidebarFragmentKeying::gainChanged, this, &SidebarWidgetDVETransition::gainChanged);
    connect(m_keying, &SidebarFragmentKeying::invertChanged, this, &SidebarWidgetDVETransition::inverseChanged);

    updateGfxWidgetEnablement();
    setFixedHeight(617);
}

SidebarWidgetDVETransition::~SidebarWidgetDVETransition()
{
    // The palette may already have deleted its children; the QPointers are then null and delete
    // does nothing.
    delete m_prev.data();
    delete m_next.data();
}

// Needs a non-null model, and one call per model, since connecting again would deliver each change
// twice. SidebarWidgetTransitions::disconnectFromModel removes these links. setRate and
// rateChanged come from the mix base class.
void SidebarWidgetDVETransition::connectToModel(SidebarModelDVETransition* dve)
{
    using M = SidebarModelDVETransition;
    using F = SidebarWidgetDVETransition;
    connect(dve, &M::rateChanged, this, &F::setRate);
    connect(dve, &M::styleChanged, this, &F::setStyle);
    connect(dve, &M::reverseChanged, this, &F::setReverse);
    connect(dve, &M::flipFlopChanged, this, &F::setFlipFlop);
    connect(dve, &M::fillSourceChanged, this, &F::setFillSource);
    connect(dve, &M::fillSourcesChanged, this, &F::setFillSources);
    connect(dve, &M::cutSourceChanged, this, &F::setCutSource);
    connect(dve, &M::cutSourcesChanged, this, &F::setCutSources);
    connect(dve, &M::keyEnabledChanged, this, &F::setKeyEnabled);
    connect(dve, &M::premultipliedEnabledChanged, this, &F::setPremultipliedEnabled);
    connect(dve, &M::clipChanged, this, &F::setClip);
    connect(dve, &M::gainChanged, this, &F::setGain);
    connect(dve, &M::inverseChanged, this, &F::setInverse);
    connect(this, &F::rateChanged, dve, &M::userChangedRate);
    connect(this, &F::styleChanged, dve, &M::userChangedStyle);
    connect(this, &F::reverseChanged, dve, &M::userChangedReverse);
    connect(this, &F::flipFlopChanged, dve, &M::userChangedFlipFlop);
    connect(this, &F::fillSourceChanged, dve, &M::userChangedFillSource);
    connect(this, &F::cutSourceChanged, dve, &M::userChangedCutSource);
    connect(this, &F::keyEnabledChanged, dve, &M::userChangedKeyEnabled);
    connect(this, &F::premultipliedEnabledChanged, dve, &M::userChangedPremultiplied);
    connect(this, &F::clipChanged, dve, &M::userChangedClip);
    connect(this, &F::gainChanged, dve, &M::userChangedGain);
    connect(this, &F::inverseChanged, dve, &M::userChangedInverse);
}

SidebarWidgetPixmapButton* SidebarWidgetDVETransition::buttonFor(VynSwitcherDVETransitionStyle style) const
{
    for (const StyleButton& b : m_buttons)
        if (b.style == style)
            return b.button;
    return nullptr;
}

// Works in two steps: show or hide each button, then rebuild the carousel from the pages that
// still have a tile. Without a model, or if the list cannot be fetched, it returns before changing
// anything.
void SidebarWidgetDVETransition::setSupportedStyles(SidebarModelDVETransition* dveModel)
{
    if (!dveModel)
        return;
    const unsigned n = dveModel->getNumSupportedStyles();
    std::unique_ptr<unsigned[]> styles;
    // Zero styles is a valid answer: the array stays null and is not read, all buttons are hidden
    // and the indicator gets zero pages.
    if (n > 0) {
        styles.reset(new (std::nothrow) unsigned[n]);
        if (!styles)
            return;
        if (!dveModel->getSupportedStyles(styles.get(), n))
            return;
    }
    for (const StyleButton& b : m_buttons) {
        bool supported = false;
        for (unsigned i = 0; i < n && !supported; ++i)
            supported = styles[i] == b.style;
        b.button->setVisible(supported);
    }
    // A page with no supported tile is left out, which shifts the later ones. Without any Squeeze
    // style, Spin is carousel page 1 but still m_pages[2], so code that crosses between the two
    // goes by the page widget.
    m_carousel->clearPages();
    int added = 0;
    for (int p = 0; p < m_pages.size(); ++p) {
        bool any = false;
        // isHidden reflects the setVisible call above, while isVisible would be false for tiles on
        // a page that is not on screen.
        for (int k = 0; k < 8; ++k)
            any = any || !m_buttons[8 * p + k].button->isHidden();
        if (any) {
            m_carousel->addPage(m_pages[p]);
            ++added;
        }
    }
    m_indicator->setPageCount(added);
}

// Shows the style that the model reports. The page holding it is marked on the indicator, but the
// carousel is not turned to it. A style without a button clears all checks.
void SidebarWidgetDVETransition::setStyle(VynSwitcherDVETransitionStyle style)
{
    const bool spin = style == VynFourCC("sgcw") || style == VynFourCC("sgcc");
    m_direction->setEnabled(!spin);
    if (isGraphic(style))
        m_indicator->setActivePage(-1);
    m_graphic = isGraphic(style);
    updateGfxWidgetEnablement();
    for (int i = 0; i < m_buttons.size(); ++i) {
        const bool on = m_buttons[i].style == style;
        m_buttons[i].button->setChecked(on);
        // Indexes below 32 give their page by division: button 13 (sqbl) is on page 13 / 8 = 1. If
        // that page is not in the carousel the index is negative and the mark stays where it was.
        if (on && i < 32) {
            const int index = m_carousel->getPageIndex(m_pages[i / 8]);
            if (index >= 0)
                m_indicator->setActivePage(index);
        }
    }
}

// A chain of conditions: a graphic style opens the fill source and the key box, a ticked key box
// opens the key source and the premultiplied box, and an unticked premultiplied box opens the
// keying controls. The ticks are only read, so they survive a change to a grid style and back.
void SidebarWidgetDVETransition::updateGfxWidgetEnablement()
{
    m_fillLabel->setEnabled(m_graphic);
    m_fillList->setEnabled(m_graphic);
    m_enableKey->setEnabled(m_graphic);
    const bool keyOn = m_graphic && m_enableKey->isChecked();
    m_keyLabel->setEnabled(keyOn);
    m_keyList->setEnabled(keyOn);
    m_premultiplied->setEnabled(keyOn);
    m_keying->setEnabled(keyOn && !m_premultiplied->isChecked());
}

void SidebarWidgetDVETransition::setKeyEnabled(bool on)
{
    m_enableKey->setChecked(on);
    updateGfxWidgetEnablement();
}

void SidebarWidgetDVETransition::setPremultipliedEnabled(bool on)
{
    m_premultiplied->setChecked(on);
    updateGfxWidgetEnablement();
}

// An index selects an entry only if the list already holds it, so the matching source list has to
// arrive first.
void SidebarWidgetDVETransition::setFillSource(int index) { setIndex(m_fillList, index); }
void SidebarWidgetDVETransition::setCutSource(int index) { setIndex(m_keyList, index); }
void SidebarWidgetDVETransition::setFillSources(QStringList list) { m_fillList->setItems(list); }
void SidebarWidgetDVETransition::setCutSources(QStringList list) { m_keyList->setItems(list); }
void SidebarWidgetDVETransition::setReverse(bool reverse) { m_direction->setReverse(reverse); }
void SidebarWidgetDVETransition::setFlipFlop(bool flipflop) { m_direction->setFlipFlop(flipflop); }
void SidebarWidgetDVETransition::setClip(double clip) { m_keying->setClip(clip); }
void SidebarWidgetDVETransition::setGain(double gain) { m_keying->setGain(gain); }
void SidebarWidgetDVETransition::setInverse(bool inverse) { m_keying->setInvert(inverse); }

// Finds the style through sender(), so it works only when reached from a button's signal.
void SidebarWidgetDVETransition::onStyleButtonClicked()
{
    for (const StyleButton& b : m_buttons)
        if (b.button == sender()) {
            // The checked state follows when the switcher reports the style.
            emit styleChanged(b.style);
            return;
        }
}

// Goes from carousel index to page widget to group index, since groups may be missing from the
// carousel. A widget that is not in m_pages gives group -1 and an empty title. The indicator's
// current page is the one in view, its active page the one with the chosen style.
void SidebarWidgetDVETransition::onStylePageChanged(int carouselPageIndex)
{
    const int group = m_pages.indexOf(m_carousel->getPageWidget(carouselPageIndex));
    m_groupLabel->setText(group >= 0 ? m_groupNames.at(group) : QString());
    m_indicator->setCurrentPage(carouselPageIndex);
}

// Each widget is measured from one placed before it, so a new row must be inserted in sequence.
// The base version is not called, because here the rate row comes below the indicator.
void SidebarWidgetDVETransition::updateLayout()
{
    if (QWidget* palette = m_prev ? m_prev->parentWidget() : nullptr) {
        m_prev->move(9, 123);
        m_next->move(palette->width() - m_next->width() - 9, 123);
    }
    m_groupLabel->setFixedWidth(kFragmentWidth);
    m_groupLabel->move(0, 0);
    m_carousel->move(24, m_groupLabel->height() + 10);
    m_indicator->resize(kFragmentWidth, 24);
    placeBelow(m_indicator, 0, m_carousel, 2);
    placeBelow(m_rateLabel, 0, m_indicator, 10);
    m_rate->move(94, m_rateLabel->y());
    placeBelow(m_direction, 0, m_rate, 10);
    placeBelow(m_effectsLabel, 0, m_direction, 34);
    for (int i = 0; i < m_graphicButtons.size(); ++i)
        placeBelow(m_graphicButtons[i], 93 + 36 * i, m_direction, 31);
    placeBelow(m_fillLabel, 0, m_effectsLabel, 13);
    m_fillList->move(94, m_fillLabel->y());
    placeBelow(m_enableKey, 0, m_fillList, 10);
    placeBelow(m_keyLabel, 0, m_enableKey, 10);
    m_keyList->move(94, m_keyLabel->y());
    placeBelow(m_premultiplied, 0, m_keyList, 31);
    placeBelow(m_keying, 0, m_premultiplied, 10);
    // At least the usual height, and always enough for the keying fragment's last row.
    const int needed = m_keying->y() + m_keying->height() + 12;
    if (height() < needed)
        setFixedHeight(needed);
}

void SidebarWidgetDVETransition::showEvent(QShowEvent* event)
{
    SidebarWidgetMixTransition::showEvent(event);
    if (m_prev)
        m_prev->show();
    if (m_next)
        m_next->show();
}

// Also runs when the stack turns to another tab, which takes the arrows off the other pages. The
// pointers are checked because the palette may have deleted the arrows already.
void SidebarWidgetDVETransition::hideEvent(QHideEvent* event)
{
    SidebarWidgetMixTransition::hideEvent(event);
    if (m_prev)
        m_prev->hide();
    if (m_next)
        m_next->hide();
}
