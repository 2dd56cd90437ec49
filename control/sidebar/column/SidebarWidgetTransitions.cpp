/*
 * Implements the mix, dip, wipe and stinger pages and the palette that stacks them with the DVE
 * page under a row of tabs. Dip, wipe and DVE build on the mix page for their rate control. Tabs,
 * stacked pages and the style table share one order, and a page change ends in onTabChanged, which
 * refits the palette's height and its separator lines. When a model is attached, each page is
 * wired to its own sub-model in both directions: user signals go out, and reports come back
 * through the setters.
 */
#include "SidebarWidgetTransitions.h"

#include "SidebarButtons.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarModelTransitions.h"
#include "SidebarPatternTable.h"
#include "SidebarValueControls.h"
#include "SidebarView.h"
#include "SidebarWidgetDVETransition.h"
#include "StyledWidgets.h"
#include "VynSwitcherCodes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedWidget>

namespace {

// The palette's 304 minus a margin of 16 on each side; the stack is given the same width.
constexpr int kFragmentWidth = 272;
constexpr int kPaletteWidth = 304;
constexpr int kTabRowHeight = 27;

// Places w with its top `gap` below the bottom of `above`.
void placeBelow(QWidget* w, int x, const QWidget* above, int gap) { w->move(x, above->y() + above->height() + gap); }

SidebarWidgetRateEditLabel* makeRateLabel(const QString& text, SidebarRateEdit* target, QWidget* parent)
{
    auto* label = new SidebarWidgetRateEditLabel(LabelText, parent);
    label->setText(text);
    label->setTarget(target);
    return label;
}

// Describes one wipe button. `flags` is kept with the button and tested bit by bit in setPattern;
// 0, as for ltrb, leaves symmetry and both position axes disabled.
struct PatternRow {
    int image;
    char code[5];
    int flags;
};
// Button order; the image numbers of some rows are not in row order.
const PatternRow kPatterns[18] = {
    {1, "ltrb", 0}, {2, "ttbb", 0},  {3, "hbnd", 1},  {4, "vbnd", 2},  {5, "cifb", 7},  {6, "reci", 7},
    {7, "diai", 7}, {8, "ciri", 7},  {9, "tlbx", 4},  {12, "trbx", 4}, {11, "brbx", 4}, {10, "blbx", 4},
    {13, "tcbx", 1}, {16, "rcbx", 2}, {14, "bcbx", 1}, {15, "lcbx", 2}, {17, "tldg", 4}, {18, "trdg", 4}};


// Sidebar_Transition_<image>_<state>.png among the built-in images.
SwitcherPixmap patternImage(int image, const char* state)
{
    const QString name = QStringLiteral("Sidebar_Transition_%1_%2.png").arg(image).arg(QLatin1String(state));
    return SwitcherPixmap(QLatin1String(":/") + name);
}

} // namespace

// ---- mix ----------------------------------------------------------------------------------------

SidebarWidgetMixTransition::SidebarWidgetMixTransition(QWidget* parent)
    : SidebarWidgetFragmentBase(parent), m_rateLabel(nullptr), m_rate(new SidebarRateEdit(this))
{
    // m_rate is built in the initialiser list, so it is ready to be the label's target here.
    m_rateLabel = makeRateLabel(tr("Rate:", "mix transition rate"), m_rate, this);
    m_rateLabel->setMaximumSize(94, 25);
    connect(m_rate, &SidebarRateEdit::framesChanged, this, &SidebarWidgetMixTransition::rateChanged);
    // Subclasses keep this width and replace only the height.
    setFixedSize(kFragmentWidth, 25);
}

// Serves a page with just a rate row. Dip calls this and adds a second row; wipe and DVE place the
// rate row further down themselves and do not call it.
void SidebarWidgetMixTransition::updateLayout()
{
    m_rateLabel->move(0, 0);
    m_rate->move(94, 0);
}

void SidebarWidgetMixTransition::setRate(int frames) { m_rate->setFrames(frames); }

// ---- dip ----------------------------------------------------------------------------------------

SidebarWidgetDipTransition::SidebarWidgetDipTransition(QWidget* parent)
    : SidebarWidgetMixTransition(parent), m_label(new SidebarWidgetLabel(LabelText, this)), m_list(new SidebarWidgetComboBox(this))
{
    m_label->setText(tr("Dip Source:", "dip transition"));
    m_label->setFixedSize(94, 25);
    m_list->setFixedSize(kFragmentWidth - 94, 25);
    // Qt emits activated for a user's choice only, so setSource cannot echo back through it.
    connect(m_list, QOverload<int>::of(&QComboBox::activated), this, &SidebarWidgetDipTransition::sourceChanged);
    // Two rows of 25 with a gap of 10 between them; the second therefore starts at 35.
    setFixedHeight(60);
}

void SidebarWidgetDipTransition::updateLayout()
{
    SidebarWidgetMixTransition::updateLayout();
    m_label->move(0, 35);
    m_list->move(94, 35);
}

// Blocks the list's signals during the change and then restores the earlier state, which keeps any
// outer blocking in force.
void SidebarWidgetDipTransition::setSource(int index)
{
    const bool b = m_list->blockSignals(true);
    m_list->setCurrentIndex(index);
    m_list->blockSignals(b);
}

void SidebarWidgetDipTransition::setSourceList(QStringList sources) { m_list->setItems(sources); }

// ---- wipe ---------------------------------------------------------------------------------------

SidebarWidgetWipeTransition::SidebarWidgetWipeTransition(QWidget* parent)
    : SidebarWidgetMixTransition(parent),
      m_symmetry(new SidebarFragmentLabelSliderSpinBox(tr("Symmetry:", "wipe transition"), this)),
      m_position(new SidebarFragmentLabelXYSpinBox(tr("Position:", "wipe transition"), this)),
      m_direction(new SidebarFragmentDirection(this)),
      m_border(new SidebarWidgetLabel(LabelSubSectionTitle, this)),
      m_width(new SidebarFragmentLabelSliderSpinBox(tr("Width:", "wipe transition"), this)),
      m_softness(new SidebarFragmentLabelSliderSpinBox(tr("Softness:", "wipe transition"), this)),
      m_fillLabel(new SidebarWidgetLabel(LabelText, this)),
      m_fillList(new SidebarWidgetComboBox(this))
{
    // Button order follows the table, and updateLayout derives the places from the index. The
    // image number comes from the row, so the tenth button shows image 12.
    for (const PatternRow& row : kPatterns) {
        auto* button = new SidebarWidgetPixmapButton(this, false);
        button->setNormalPixmap(patternImage(row.image, "Default"), patternImage(row.image, "Push"));
        button->setCheckedPixmap(patternImage(row.image, "Active"), patternImage(row.image, "Push"));
        button->setHoverPixmap(patternImage(row.image, "Hover"));
        button->setToolTip(SidebarPatternName(VynFourCC(row.code)));
        connect(button, &QAbstractButton::clicked, this, &SidebarWidgetWipeTransition::onStyleButtonClicked);
        m_buttons.append(StyleButton{VynFourCC(row.code), button, row.flags});
    }
    m_border->setText(tr("Border", "wipe transition"));
    m_fillLabel->setText(tr("Fill Source:", "wipe transition"));
    m_fillLabel->setFixedSize(94, 25);
    m_fillList->setFixedSize(kFragmentWidth - 94, 25);
    for (SidebarFragmentLabelSliderSpinBox* box : {m_symmetry, m_width, m_softness})
        box->setSuffix(QStringLiteral("%"));
    // Both axes run from 0 to 1; four decimals leave room for values finer than the 0.01 step.
    m_position->setRange(0, 1, 0, 1);
    m_position->setIncrement(0.01, 0.01);
    m_position->setDecimals(4, 4);

    connect(m_symmetry, &SidebarFragmentLabelSliderSpinBox::valueChanged, this, &SidebarWidgetWipeTransition::symmetryChanged);
    connect(m_position, &SidebarFragmentLabelXYSpinBox::valueChanged, this, &SidebarWidgetWipeTransition::offsetChanged);
    connect(m_width, &SidebarFragmentLabelSliderSpinBox::valueChanged, this, &SidebarWidgetWipeTransition::borderSizeChanged);
    connect(m_softness, &SidebarFragmentLabelSliderSpinBox::valueChanged, this, &SidebarWidgetWipeTransition::softnessChanged);
    connect(m_fillList, QOverload<int>::of(&QComboBox::activated), this, &SidebarWidgetWipeTransition::borderSourceChanged);
    connect(m_direction, &SidebarFragmentDirection::reverseChanged, this, &SidebarWidgetWipeTransition::reverseChanged);
    connect(m_direction, &SidebarFragmentDirection::flipFlopChanged, this, &SidebarWidgetWipeTransition::flipFlopChanged);
    setFixedHeight(542);
}

void SidebarWidgetWipeTransition::updateLayout()
{
    // Six buttons to a row, 45 pixels apart: button 8 goes to x = 3 + 45 * 2 = 93, y = 45. The 18
    // buttons take three rows, down to 135, and the rate row follows at 159.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i].button->move(3 + 45 * (i % 6), 45 * (i / 6));
    m_rateLabel->move(0, 159);
    m_rate->move(94, 159);
    // From here on each row is measured from the one before, so the order of these calls has to
    // follow the order on screen. With a rate edit 25 high, this row starts at 223.
    m_symmetry->move(0, 159 + m_rate->height() + 39);
    placeBelow(m_position, 0, m_symmetry, 10);
    placeBelow(m_direction, 0, m_position, 31);
    placeBelow(m_border, 0, m_direction, 31);
    placeBelow(m_softness, 0, m_border, 10);
    placeBelow(m_width, 0, m_softness, 10);
    placeBelow(m_fillLabel, 0, m_width, 10);
    m_fillList->move(94, m_fillLabel->y());
}

// Checks the matching button and clears the others. The symmetry and position controls change only
// on a match, so an unlisted pattern leaves them as they were, with no button checked.
void SidebarWidgetWipeTransition::setPattern(VynSwitcherPatternStyle pattern)
{
    for (const StyleButton& b : m_buttons) {
        b.button->setChecked(b.pattern == pattern);
        if (b.pattern == pattern) {
            m_symmetry->setEnabled(b.flags & kSymmetry);
            m_position->setEnabled(bool(b.flags & kHorizontal), bool(b.flags & kVertical));
        }
    }
}

// sender() identifies the button, so this must be reached through the clicked connection.
void SidebarWidgetWipeTransition::onStyleButtonClicked()
{
    for (const StyleButton& b : m_buttons)
        if (b.button == sender()) {
            // The checked state follows when the switcher reports the pattern.
            emit patternChanged(b.pattern);
            return;
        }
}

// Reads the width back from the box, so the decision rests on the value the box holds and not on
// the argument. At width 0 there is no border to fill, and the fill source is disabled.
void SidebarWidgetWipeTransition::setBorderSize(double size)
{
    m_width->setValue(size);
    const bool on = m_width->value() > 0;
    m_fillLabel->setEnabled(on);
    m_fillList->setEnabled(on);
}

void SidebarWidgetWipeTransition::setBorderSource(int index)
{
    const bool b = m_fillList->blockSignals(true);
    m_fillList->setCurrentIndex(index);
    m_fillList->blockSignals(b);
}

void SidebarWidgetWipeTransition::setBorderSourceList(QStringList sources) { m_fillList->setItems(sources); }
void SidebarWidgetWipeTransition::setSymmetry(double symmetry) { m_symmetry->setValue(symmetry); }
void SidebarWidgetWipeTransition::setSoftness(double soft) { m_softness->setValue(soft); }
void SidebarWidgetWipeTransition::setOffset(double hOffset, double vOffset) { m_position->setValue(hOffset, vOffset); }
void SidebarWidgetWipeTransition::setReverse(bool reverse) { m_direction->setReverse(reverse); }
void SidebarWidgetWipeTransition::setFlipFlop(bool flipFlop) { m_direction->setFlipFlop(flipFlop); }

// ---- stinger ------------------------------------------------------------------------------------

SidebarWidgetStingerTransition::SidebarWidgetStingerTransition(QWidget* parent)
    : SidebarWidgetFragmentBase(parent),
      m_list(new SidebarWidgetComboBox(this)),
      m_duration(new SidebarRateEdit(this)),
      m_trigger(new SidebarRateEdit(this)),
      m_mix(new SidebarRateEdit(this)),
      m_preroll(new SidebarRateEdit(this)),
      m_premultiplied(new SidebarWidgetPropertyCheckBox(tr("Pre Multiplied Key", "stringer transition"), this)),
      m_keying(new SidebarFragmentKeying(this))
{
    // This page is arranged by a grid layout instead of fixed positions. The minimum columns of 84
    // and 10 pixels add up to the 94 that the other pages use as their label column.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, 84);
    grid->setColumnMinimumWidth(1, 10);
    grid->setColumnStretch(2, 1);

    // A nested row across all three columns that repeats the 84 and 10, so the list can take the
    // rest of the width.
    auto* sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(10);
    auto* sourceLabel = new SidebarWidgetLabel(LabelText, this);
    sourceLabel->setText(tr("Source:", "stinger transition"));
    sourceLabel->setMinimumWidth(84);
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(m_list, 1);
    grid->addLayout(sourceRow, 0, 0, 1, 3);

    const struct {
        QString text;
        SidebarRateEdit* edit;
    } rows[] = {{tr("Clip Duration:", "stinger duration"), m_duration},
                {tr("Trigger Point:", "stinger trigger point"), m_trigger},
                {tr("Mix Rate:", "stinger mix rate"), m_mix},
                {tr("Pre Roll:", "stinger pre roll"), m_preroll}};
    // Each pass uses two grid rows, a spacer of 10 and then the label with its edit: rows 1 and 2,
    // 3 and 4, up to 7 and 8. r ends at 9, where the fixed numbers 9 to 12 below carry on, so an
    // extra entry means renumbering them.
    int r = 1;
    for (const auto& row : rows) {
        grid->setRowMinimumHeight(r++, 10);
        grid->addWidget(makeRateLabel(row.text, row.edit, this), r, 0);
        grid->addWidget(row.edit, r++, 2, Qt::AlignLeft);
    }
    grid->setRowMinimumHeight(9, 31);
    grid->addWidget(m_premultiplied, 10, 0, 1, 3);
    grid->setRowMinimumHeight(11, 10);
    grid->addWidget(m_keying, 12, 0, 1, 3);

    connect(m_list, QOverload<int>::of(&QComboBox::activated), this, &SidebarWidgetStingerTransition::sourceChanged);
    connect(m_duration, &SidebarRateEdit::framesChanged, this, &SidebarWidgetStingerTransition::durationChanged);
    connect(m_trigger, &SidebarRateEdit::framesChanged, this, &SidebarWidgetStingerTransition::triggerChanged);
    connect(m_mix, &SidebarRateEdit::framesChanged, this, &SidebarWidgetStingerTransition::mixChanged);
    connect(m_preroll, &SidebarRateEdit::framesChanged, this, &SidebarWidgetStingerTransition::prerollChanged);
    // Only the click is reported here; the keying controls follow in setPremultiplied.
    connect(m_premultiplied, &QAbstractButton::clicked, this, &SidebarWidgetStingerTransition::premultipliedChanged);
    connect(m_keying, &SidebarFragmentKeying::clipChanged, this, &SidebarWidgetStingerTransition::clipChanged);
    connect(m_keying, &SidebarFragmentKeying::gainChanged, this, &SidebarWidgetStingerTransition::gainChanged);
    connect(m_keying, &SidebarFragmentKeying::invertChanged, this, &SidebarWidgetStingerTransition::inverseChanged);
    setFixedSize(kFragmentWidth, 349);
}

void SidebarWidgetStingerTransition::setSource(int index)
{
    const bool b = m_list->blockSignals(true);
    m_list->setCurrentIndex(index);
    m_list->blockSignals(b);
}
void SidebarWidgetStingerTransition::setSourceList(QStringList sources) { m_list->setItems(sources); }
void SidebarWidgetStingerTransition::setDuration(int frames) { m_duration->setFrames(frames); }
void SidebarWidgetStingerTransition::setTrigger(int frames) { m_trigger->setFrames(frames); }
void SidebarWidgetStingerTransition::setMix(int frames) { m_mix->setFrames(frames); }
void SidebarWidgetStingerTransition::setPreroll(int frames) { m_preroll->setFrames(frames); }
// Clip, gain and invert are disabled while the key is premultiplied, the same rule as on the DVE
// page.
void SidebarWidgetStingerTransition::setPremultiplied(bool on)
{
    m_premultiplied->setChecked(on);
    m_keying->setEnabled(!on);
}
void SidebarWidgetStingerTransition::setClip(double clip) { m_keying->setClip(clip); }
void SidebarWidgetStingerTransition::setGain(double gain) { m_keying->setGain(gain); }
void SidebarWidgetStingerTransition::setInverse(bool inverse) { m_keying->setInvert(inverse); }

// ---- the palette --------------------------------------------------------------------------------

SidebarWidgetTransitions::SidebarWidgetTransitions(QWidget* parent)
    : SidebarWidgetSwitchingModel(parent),
      m_border(new SidebarWidgetBorder(this, true)),
      m_stack(new QStackedWidget(this)),
      m_tabs(nullptr),
      m_mix(new SidebarWidgetMixTransition(this)),
      m_dip(new SidebarWidgetDipTransition(this)),
      m_wipe(new SidebarWidgetWipeTransition(this)),
      m_stinger(new SidebarWidgetStingerTransition(this)),
      m_dve(new SidebarWidgetDVETransition(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedWidth(kPaletteWidth);
    // Page order must match the tabs below, kTabStyles and the numbers used when tabs are enabled.
    // addWidget makes the stack the parent of each page, but the DVE arrows were created with the
    // palette as parent and stay there.
    for (QWidget* page : {static_cast<QWidget*>(m_mix), static_cast<QWidget*>(m_dip), static_cast<QWidget*>(m_wipe),
                          static_cast<QWidget*>(m_stinger), static_cast<QWidget*>(m_dve)})
        m_stack->addWidget(page);

    m_tabs = new SidebarWidgetTabButtons(this);
    m_tabs->setFixedSize(kPaletteWidth, kTabRowHeight);
    m_tabs->move(0, 0);
    m_tabs->addTab(tr("Mix", "sidebar transitions tab"));
    m_tabs->addTab(tr("Dip", "sidebar transitions tab"));
    m_tabs->addTab(tr("Wipe", "sidebar transitions tab"));
    m_tabs->addTab(tr("Stinger", "sidebar transitions tab"));
    m_tabs->addTab(tr("DVE", "sidebar transitions tab"));

    // 27 + 15 puts the stack at y 42, and the side margins of 16 leave it 272 wide.
    m_stack->move(16, m_tabs->height() + 15);
    m_stack->setFixedWidth(kPaletteWidth - 32);

    // A tab click goes to the stack, and the stack's currentChanged goes to onTabChanged, which
    // sets the tab again. The circle ends there, because a stack already on that index emits
    // nothing.
    connect(m_stack, &QStackedWidget::currentChanged, this, &SidebarWidgetTransitions::onTabChanged);
    connect(m_tabs, &SidebarWidgetTabButtons::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    m_stack->setCurrentIndex(0);
    // The stack has been on index 0 since its first page was added, so the line before emits
    // nothing and the first sizing must be asked for here.
    onTabChanged(0);
}

// Brings the tab row, the heights and the separators in line with the page. It is also called
// directly, to redo this when the stack has nothing to announce.
void SidebarWidgetTransitions::onTabChanged(int index)
{
    m_tabs->setCurrent(index);
    // Null for an index outside the stack; by then only the tab row has been told.
    QWidget* page = m_stack->widget(index);
    if (!page)
        return;
    m_stack->setFixedHeight(page->height());
    // 31 is the 15 above the page plus 16 below it. The dip page gives 27 + 60 + 31 = 118.
    setFixedHeight(m_tabs->height() + page->height() + 31);

    m_border->clearSeparators();
    const int top = m_stack->y();
    // Child positions are relative to the page, while separators go by palette coordinates, so the
    // stack's top is added.
    auto below = [top](QWidget* w, int gap) { return top + w->y() + w->height() + gap; };
    if (page == m_wipe) {
        // The separators are computed from widget positions, so the layout has to run first.
        m_wipe->updateLayout();
        m_border->addSeparator(top + m_wipe->rateEdit()->y() - 16);
        m_border->addSeparator(below(m_wipe->rateEdit(), 15));
        // The line goes halfway between the two blocks: a bottom at 300 and a top at 331 give 315,
        // plus 42 for the stack.
        const int posBottom = m_wipe->positionBox()->y() + m_wipe->positionBox()->height();
        m_border->addSeparator(top + (posBottom + m_wipe->direction()->y()) / 2);
        m_border->addSeparator(below(m_wipe->direction(), 15));
    } else if (page == m_stinger) {
        m_border->addSeparator(below(m_stinger->prerollEdit(), 15));
    } else if (page == m_dve) {
        m_dve->updateLayout();
        m_border->addSeparator(below(m_dve->direction(), 15));
        m_border->addSeparator(top + m_dve->premultipliedBox()->y() - 16);
    }
    update();
}

// The position of a style in the table is its tab number. An unlisted style leaves the current tab
// alone.
void SidebarWidgetTransitions::setCurrentTabByStyle(VynSwitcherTransitionStyle style)
{
    static const uint32_t kTabStyles[5] = {VynFourCC("mixx"), VynFourCC("dipp"), VynFourCC("wipe"),
                                           VynFourCC("stng"), VynFourCC("dvee")};
    for (int i = 0; i < 5; ++i)
        if (kTabStyles[i] == style) {
            m_stack->setCurrentIndex(i);
            // The stack emits nothing if this tab was already current, so the heights and
            // separators are refreshed by a direct call. When the tab does change, the method runs
            // twice.
            onTabChanged(i);
            return;
        }
}

// Takes a model of unknown type; null, or anything other than a SidebarModelTransitions, is
// ignored.
void SidebarWidgetTransitions::connectToModel(QObject* model)
{
    if (auto* m = qobject_cast<SidebarModelTransitions*>(model))
        connectToModel(m);
}

// Each sub-model may be null; its tab is then disabled and its page left unwired. Links are not
// checked for duplicates, so a model attached earlier, even the same one, has to go through
// disconnectFromModel first.
void SidebarWidgetTransitions::connectToModel(SidebarModelTransitions* model)
{
    SidebarModelMixTransition* mix = model->getMixTransitionModel();
    SidebarModelDipTransition* dip = model->getDipTransitionModel();
    SidebarModelWipeTransition* wipe = model->getWipeTransitionModel();
    SidebarModelStingerTransition* stinger = model->getStingerTransitionModel();
    SidebarModelDVETransition* dve = model->getDVETransitionModel();
    m_tabs->setEnabled(0, mix != nullptr);
    m_tabs->setEnabled(1, dip != nullptr);
    m_tabs->setEnabled(2, wipe != nullptr);
    m_tabs->setEnabled(3, stinger != nullptr);
    m_tabs->setEnabled(4, dve != nullptr);
    // The one link to the main model itself; the last line of disconnectFromModel removes it.
    connect(model, &SidebarModelTransitions::userChangedStyle, this, &SidebarWidgetTransitions::setCurrentTabByStyle);

    if (mix) {
        connect(mix, &SidebarModelMixTransition::rateChanged, m_mix, &SidebarWidgetMixTransition::setRate);
        connect(m_mix, &SidebarWidgetMixTransition::rateChanged, mix, &SidebarModelMixTransition::userChangedRate);
    }
    // setRate and rateChanged are inherited from the mix page, here and for wipe.
    if (dip) {
        using M = SidebarModelDipTransition;
        using F = SidebarWidgetDipTransition;
        connect(dip, &M::rateChanged, m_dip, &F::setRate);
        connect(dip, &M::dipInputChanged, m_dip, &F::setSource);
        connect(dip, &M::dipInputListChanged, m_dip, &F::setSourceList);
        connect(m_dip, &F::rateChanged, dip, &M::userChangedRate);
        connect(m_dip, &F::sourceChanged, dip, &M::userChangedDipInput);
    }
    if (wipe) {
        using M = SidebarModelWipeTransition;
        using F = SidebarWidgetWipeTransition;
        connect(wipe, &M::rateChanged, m_wipe, &F::setRate);
        connect(wipe, &M::patternChanged, m_wipe, &F::setPattern);
        connect(wipe, &M::borderSizeChanged, m_wipe, &F::setBorderSize);
        connect(wipe, &M::borderSourceChanged, m_wipe, &F::setBorderSource);
        connect(wipe, &M::borderSourcesChanged, m_wipe, &F::setBorderSourceList);
        connect(wipe, &M::symmetryChanged, m_wipe, &F::setSymmetry);
        connect(wipe, &M::softnessChanged, m_wipe, &F::setSoftness);
        connect(wipe, &M::offsetChanged, m_wipe, &F::setOffset);
        connect(wipe, &M::reverseChanged, m_wipe, &F::setReverse);
        connect(wipe, &M::flipFlopChanged, m_wipe, &F::setFlipFlop);
        connect(m_wipe, &F::rateChanged, wipe, &M::userChangedRate);
        connect(m_wipe, &F::patternChanged, wipe, &M::userChangedPattern);
        // A width set by the user reaches setBorderSize, and with it the enabling of the fill
        // list, when the model reports it back.
        connect(m_wipe, &F::borderSizeChanged, wipe, &M::userChangedBorderSize);
        connect(m_wipe, &F::borderSourceChanged, wipe, &M::userChangedBorderSource);
        connect(m_wipe, &F::symmetryChanged, wipe, &M::userChangedSymmetry);
        connect(m_wipe, &F::softnessChanged, wipe, &M::userChangedSoftness);
        connect(m_wipe, &F::offsetChanged, wipe, &M::userChangedOffset);
        connect(m_wipe, &F::reverseChanged, wipe, &M::userChangedReverse);
        connect(m_wipe, &F::flipFlopChanged, wipe, &M::userChangedFlipFlop);
    }
    if (stinger) {
        using M = SidebarModelStingerTransition;
        using F = SidebarWidgetStingerTransition;
        connect(stinger, &M::sourceChanged, m_stinger, &F::setSource);
        connect(stinger, &M::sourcesChanged, m_stinger, &F::setSourceList);
        connect(stinger, &M::premultipliedEnabledChanged, m_stinger, &F::setPremultiplied);
        connect(stinger, &M::clipChanged, m_stinger, &F::setClip);
        connect(stinger, &M::gainChanged, m_stinger, &F::setGain);
        connect(stinger, &M::inverseChanged, m_stinger, &F::setInverse);
        // The stinger page has four frame counts of its own, because it does not derive from the
        // mix page.
        connect(stinger, &M::durationChanged, m_stinger, &F::setDuration);
        connect(stinger, &M::triggerPointChanged, m_stinger, &F::setTrigger);
        connect(stinger, &M::mixRateChanged, m_stinger, &F::setMix);
        connect(stinger, &M::prerollChanged, m_stinger, &F::setPreroll);
        connect(m_stinger, &F::sourceChanged, stinger, &M::userChangedSource);
        connect(m_stinger, &F::premultipliedChanged, stinger, &M::userChangedPremultiplied);
        connect(m_stinger, &F::clipChanged, stinger, &M::userChangedClip);
        connect(m_stinger, &F::gainChanged, stinger, &M::userChangedGain);
        connect(m_stinger, &F::inverseChanged, stinger, &M::userChangedInverse);
        connect(m_stinger, &F::durationChanged, stinger, &M::userChangedDuration);
        connect(m_stinger, &F::triggerChanged, stinger, &M::userChangedTriggerPoint);
        connect(m_stinger, &F::mixChanged, stinger, &M::userChangedMixRate);
        connect(m_stinger, &F::prerollChanged, stinger, &M::userChangedPreroll);
    }
    if (dve) {
        // The supported styles have no change signal connected here, so they are read once each
        // time a model is attached.
        m_dve->connectToModel(dve);
        m_dve->setSupportedStyles(dve);
    }
}

// Asks the model for its sub-models again, so they must still be the ones that were wired. An
// object of another type is ignored.
void SidebarWidgetTransitions::disconnectFromModel(QObject* model)
{
    auto* m = qobject_cast<SidebarModelTransitions*>(model);
    if (!m)
        return;
    // Null signal and slot names act as wildcards, so the two calls remove all links between the
    // two objects in both directions. Links inside a page, such as from its keying controls to its
    // own signals, are untouched.
    auto cut = [](QObject* styleModel, QObject* fragment) {
        if (!styleModel)
            return;
        QObject::disconnect(styleModel, nullptr, fragment, nullptr);
        QObject::disconnect(fragment, nullptr, styleModel, nullptr);
    };
    cut(m->getMixTransitionModel(), m_mix);
    cut(m->getDipTransitionModel(), m_dip);
    cut(m->getWipeTransitionModel(), m_wipe);
    cut(m->getStingerTransitionModel(), m_stinger);
    cut(m->getDVETransitionModel(), m_dve);
    disconnect(m, nullptr, this, nullptr);
}
