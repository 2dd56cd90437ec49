/*
 * Builds the column of one equaliser band and carries values between its controls and the band's
 * wrapper. setInterface binds the wrapper, fills the menu and the frequency dial from the
 * supported masks, connects both directions and flushes last, so that what the flush reports finds
 * its slots connected. Shapes and frequency ranges are single bits, and the supported sets are
 * masks of them. A shape picked in the menu only goes out to the wrapper; the icon and the visible
 * dials follow when shapeChanged comes back.
 */
#include "VeltrixAudioEqualiserBand.h"

#include "ColourPalette.h"
#include "LineWidgets.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"
#include "VeltrixAudioEqualiserDial.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Built on the first call and not at load time, because Qt fonts need the application object to
// exist. The reference stays valid until exit.
const QFont& titleFont()
{
    static const SwitcherFont font(10, 2, false);
    return font;
}

// Excludes the low pass (2), notch (8) and high pass (16) bits. Being a list of exceptions, it is
// true for a shelf (1 or 32), the bell (4) and also a value it does not know, such as 64.
bool showsGain(unsigned int shape) { return shape != 2 && shape != 8 && shape != 16; }
bool showsQFactor(unsigned int shape) { return shape == 4; }

} // namespace

// ---- ActiveBandButton ------------------------------------------------------------------------

ActiveBandButton::ActiveBandButton(const QString& text, QWidget* parent) : SidebarWidgetPixmapButton(parent, false)
{
    setText(text);
    init();
}

void ActiveBandButton::init()
{
    setNormalPixmap(SwitcherPixmap(":/AudioMixer_Veltrix_Default_Btn_Normal_Eq"),
                    SwitcherPixmap(":/AudioMixer_Veltrix_Default_Btn_Push_Eq"));
    setCheckedPixmap(SwitcherPixmap(":/AudioMixer_Veltrix_Default_Btn_Active_Eq"),
                     SwitcherPixmap(":/AudioMixer_Veltrix_Default_Btn_Push_Eq"));
    setUserCheckable(true);
    // Must come before setChecked, which Qt ignores on a button that is not checkable.
    setCheckable(true);
    setRounded(true);
    // Shown as on until the first report. Nothing is sent by this, as the band connects toggled
    // later, in setInterface.
    setChecked(true);
}

void ActiveBandButton::setEqualiserActive(bool active)
{
    m_equaliserActive = active;
    update();
}

QColor ActiveBandButton::titleColour() const
{
    if (!isChecked())
        return ColourPalette::kSmokeGrey;
    return m_equaliserActive ? ColourPalette::kAquamarine : QColor(Qt::white);
}

void ActiveBandButton::paintEvent(QPaintEvent* event)
{
    // The base class draws the pixmap first and the title goes on top; its painter has to be
    // finished before another opens on the same widget.
    SidebarWidgetPixmapButton::paintEvent(event);
    if (text().isEmpty())
        return;
    QPainter p(this);
    p.setFont(titleFont());
    p.setPen(titleColour());
    // Both corners of this QRect are inclusive, so it is one pixel shorter than the button and the
    // centred title sits slightly high.
    p.drawText(QRect(QPoint(0, 0), QPoint(width() - 1, height() - 2)), Qt::AlignCenter, text());
}

// ---- BandShapeDropDown -----------------------------------------------------------------------

const QSize BandShapeDropDown::kButtonSize(64, 22);

BandShapeDropDown::BandShapeDropDown(QWidget* parent) : QWidget(parent)
{
    m_icons = {{1, SwitcherPixmap(":/AudioMixer_Veltrix_EQ_Low_Shelf")},
               {2, SwitcherPixmap(":/AudioMixer_Veltrix_EQ_Low_Pass")},
               {4, SwitcherPixmap(":/AudioMixer_Veltrix_EQ_Bell")},
               {8, SwitcherPixmap(":/AudioMixer_Veltrix_EQ_Notch")},
               {16, SwitcherPixmap(":/AudioMixer_Veltrix_EQ_High_Pass")},
               {32, SwitcherPixmap(":/AudioMixer_Veltrix_EQ_High_Shelf")}};
    setFixedSize(kButtonSize);
    m_menu = new ComboBoxIconPopupMenu(nullptr);
    connect(m_menu, &ComboBoxPopupMenu::activated, this, &BandShapeDropDown::onShapeSelected);
    m_menu->setPositioner(new BandDropMenuPositioner(this));
    m_menu->setMinimumWidth(64);
    m_group = m_menu->addGroup();
}

BandShapeDropDown::~BandShapeDropDown()
{
    // The positioner is a child of this widget and is deleted with it, while the menu has no
    // parent and is deleted here. Detaching first leaves the menu no pointer to the positioner.
    m_menu->setPositioner(nullptr);
    delete m_menu;
}

void BandShapeDropDown::addBandShapes(unsigned int supported)
{
    // The order of this list is the menu order, not the numeric one: a mask of 19 (1 + 2 + 16)
    // adds 2, 1, 16. Bits not listed are skipped.
    for (unsigned int bit : {2u, 1u, 4u, 8u, 32u, 16u})
        if (supported & bit)
            m_menu->addCheckableItem(m_icons.value(bit), int(bit), m_group);
}

QList<int> BandShapeDropDown::menuShapes() const
{
    QList<int> ids;
    if (QMenu* menu = m_menu->fakeMenu())
        for (QAction* a : menu->actions())
            ids << a->data().toInt();
    return ids;
}

void BandShapeDropDown::onShapeChanged(VynSwitcherVeltrixAudioEqualizerBandShape shape)
{
    auto it = m_icons.find(shape);
    // The empty pixmap keeps m_currentIcon usable for an unknown shape; paintEvent sees that it is
    // null and draws the arrow alone.
    if (it == m_icons.end())
        it = m_icons.insert(shape, SwitcherPixmap()); // no icon for it
    // Points at the value inside m_icons. Later inserts leave it in place, but removing the entry
    // or refilling the map would leave the pointer dangling.
    m_currentIcon = &it.value();
    m_currentShape = shape;
    update();
}

void BandShapeDropDown::onShapeSelected(int item) { emit shapeSelected(VynSwitcherVeltrixAudioEqualizerBandShape(item)); }

void BandShapeDropDown::mousePressEvent(QMouseEvent* event)
{
    m_menu->show(-1);
    event->accept();
}

void BandShapeDropDown::paintEvent(QPaintEvent* event)
{
    SwitcherPainter painter(this);
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(ColourPalette::kHurricaneGrey);
    pen.setWidth(1);
    painter.setPen(pen);
    painter.setBrush(ColourPalette::kAsphaltGrey);
    // Inclusive corners make this 64 by 22, equal to kButtonSize, and a radius of 11, half the
    // height, rounds the ends fully.
    painter.drawRoundedRectHQ(QRect(QPoint(0, 0), QPoint(63, 21)), 11, 11);
    int iconWidth = 0;
    if (m_currentIcon && !m_currentIcon->isNull()) {
        painter->drawPixmap(9, 0, *m_currentIcon);
        iconWidth = m_currentIcon->width();
    }
    static const SwitcherPixmap arrow(":/Sidebar_Dropdown_Arrow_Default");
    // The arrow follows the icon's width: a 30 pixel icon puts it at x 45, no icon at x 15.
    painter->drawPixmap(iconWidth + 15, height() / 2 - arrow.height() / 2, arrow);
    QWidget::paintEvent(event);
}

BandDropMenuPositioner::BandDropMenuPositioner(QWidget* dropDown) : QObject(dropDown), m_dropDown(dropDown) {}

QPoint BandDropMenuPositioner::popupGlobalPosition(int)
{
    return m_dropDown->mapToGlobal(QPoint(0, m_dropDown->height() + 2));
}

// ---- VeltrixAudioEqualiserBand ---------------------------------------------------------------

VeltrixAudioEqualiserBand::VeltrixAudioEqualiserBand(int number, QWidget* parent) : QWidget(parent), m_wrapper(this)
{
    setFixedSize(160, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedSize(160, 46);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    headerLayout->addStretch();
    m_button = new ActiveBandButton(
        QCoreApplication::translate("VeltrixAudioEqualiserBand", "Band %L1",
                                    "Activate equalizer Band, %L1 refers to the band number")
            .arg(number),
        header);
    headerLayout->addWidget(m_button);
    headerLayout->addSpacing(9);
    m_shape = new BandShapeDropDown(header);
    headerLayout->addWidget(m_shape);
    headerLayout->addStretch();
    layout->addWidget(header);

    layout->addWidget(new HLineWidget(ColourPalette::kBlack2, this));
    m_frequency = new VeltrixAudioEqualiserFrequencyDial(this);
    layout->addWidget(m_frequency);
    m_gainLine = new HLineWidget(ColourPalette::kBlack2, this);
    layout->addWidget(m_gainLine);
    m_gain = new VeltrixAudioEqualiserDial(VeltrixAudioEqualiserDial::DialTypeGain, this);
    layout->addWidget(m_gain);
    m_qLine = new HLineWidget(ColourPalette::kBlack2, this);
    layout->addWidget(m_qLine);
    m_qFactor = new VeltrixAudioEqualiserDial(VeltrixAudioEqualiserDial::DialTypeQFactor, this);
    layout->addWidget(m_qFactor);
    // Takes up the height that hidden dials leave, so the remaining rows stay at the top.
    layout->addStretch();
    m_dials = {m_frequency, m_gain, m_qFactor};
}

VeltrixAudioEqualiserBand::~VeltrixAudioEqualiserBand() { m_wrapper.setInterface(nullptr); }

void VeltrixAudioEqualiserBand::setInterface(IVynSwitcherVeltrixAudioEqualizerBand* band)
{
    m_wrapper.setInterface(band);
    unsigned int shapes = 0;
    // Without the shape mask nothing is connected. Without the range mask below, only the shape
    // connections are made and the flush is not reached.
    if (!m_wrapper.getSupportedShapes(shapes))
        return;
    m_shape->addBandShapes(shapes);
    connect(m_shape, &BandShapeDropDown::shapeSelected, &m_wrapper, &APIVeltrixAudioEqualiserBand::setShape);
    connect(&m_wrapper, &APIVeltrixAudioEqualiserBand::shapeChanged, m_shape, &BandShapeDropDown::onShapeChanged);
    connect(&m_wrapper, &APIVeltrixAudioEqualiserBand::shapeChanged, this,
            &VeltrixAudioEqualiserBand::onBandShapeChanged);

    unsigned int ranges = 0;
    if (!m_wrapper.getSupportedFrequencyRanges(ranges))
        return;
    m_frequency->addRanges(ranges);
    connect(m_frequency, qOverload<uint32_t>(&VeltrixAudioEqualiserFrequencyDial::valueSelected), &m_wrapper,
            &APIVeltrixAudioEqualiserBand::setFrequency);
    connect(&m_wrapper, &APIVeltrixAudioEqualiserBand::frequencyChanged, m_frequency,
            qOverload<uint32_t>(&VeltrixAudioEqualiserFrequencyDial::onValueChanged));
    // A typed frequency takes this detour instead of going straight to setFrequency, since it may
    // need another range first.
    connect(m_frequency, &VeltrixAudioEqualiserFrequencyDial::valueEdited, this,
            &VeltrixAudioEqualiserBand::onFrequencyEdited);
    connect(m_frequency, &VeltrixAudioEqualiserFrequencyDial::rangeSelected, &m_wrapper,
            &APIVeltrixAudioEqualiserBand::setFrequencyRange);
    connect(&m_wrapper, &APIVeltrixAudioEqualiserBand::frequencyRangeChanged, m_frequency,
            &VeltrixAudioEqualiserFrequencyDial::onRangeChanged);

    connect(m_gain, qOverload<double>(&VeltrixAudioEqualiserDial::valueSelected), &m_wrapper,
            &APIVeltrixAudioEqualiserBand::setGain);
    connect(&m_wrapper, &APIVeltrixAudioEqualiserBand::gainChanged, m_gain,
            qOverload<double>(&VeltrixAudioEqualiserDial::onValueChanged));
    connect(m_qFactor, qOverload<double>(&VeltrixAudioEqualiserDial::valueSelected), &m_wrapper,
            &APIVeltrixAudioEqualiserBand::setQFactor);
    connect(&m_wrapper, &APIVeltrixAudioEqualiserBand::qFactorChanged, m_qFactor,
            qOverload<double>(&VeltrixAudioEqualiserDial::onValueChanged));
    // toggled also fires when code calls setChecked, which is why onActiveChanged blocks the
    // button's signals while it shows a report.
    connect(m_button, &QAbstractButton::toggled, &m_wrapper, &APIVeltrixAudioEqualiserBand::setEnabled);
    connect(&m_wrapper, &APIVeltrixAudioEqualiserBand::enabledChanged, this,
            &VeltrixAudioEqualiserBand::onActiveChanged);
    m_wrapper.flush();
}

void VeltrixAudioEqualiserBand::onBandShapeChanged(VynSwitcherVeltrixAudioEqualizerBandShape shape)
{
    m_gainLine->setVisible(showsGain(shape));
    m_gain->setVisible(showsGain(shape));
    m_qLine->setVisible(showsQFactor(shape));
    m_qFactor->setVisible(showsQFactor(shape));
}

void VeltrixAudioEqualiserBand::onActiveChanged(bool on)
{
    {
        const QSignalBlocker block(m_button);
        m_button->setChecked(on);
    }
    m_button->update();
    for (VeltrixAudioEqualiserDial* dial : m_dials)
        dial->setActive(on);
}

void VeltrixAudioEqualiserBand::equaliserActiveChanged(bool on)
{
    m_button->setEqualiserActive(on);
    for (VeltrixAudioEqualiserDial* dial : m_dials)
        dial->setEqualiserActive(on);
}

// Example with made-up limits: the range is 2 (100 to 1000), the mask 14, and 5000 is typed.
// Candidates are 4 (500 to 2000) and 8 (1000 to 20000). 4 ends too low, 8 reaches, so range 8 is
// set and then 5000. A typed 30000 also ends on 8 and is sent as 20000.
void VeltrixAudioEqualiserBand::onFrequencyEdited(uint32_t f)
{
    unsigned int r = 0, lo = 0, hi = 0, mask = 0;
    // If any of the three reads fails the edit is dropped and nothing is sent.
    if (!m_wrapper.getFrequencyRange(r) || !m_wrapper.getFrequencyRangeMinMax(r, lo, hi) ||
        !m_wrapper.getSupportedFrequencyRanges(mask))
        return;
    auto clamped = [](uint32_t v, unsigned int min, unsigned int max) { return std::max<uint32_t>(std::min<uint32_t>(v, max), min); };
    // With r equal to the mask there is no other range to move to, so the value is clamped even
    // when it lies outside.
    if (r == mask || (lo <= f && f <= hi)) {
        m_wrapper.setFrequency(clamped(f, lo, hi));
        return;
    }
    // The nearest supported range with readable limits that holds f, else the farthest one
    // reached in that direction; without any, the current range.
    unsigned int s = r;
    const bool down = f < lo;
    QList<unsigned int> candidates;
    // Relies on a higher bit meaning a higher frequency range.
    for (unsigned int bit : {1u, 2u, 4u, 8u})
        if ((mask & bit) && (down ? bit < r : bit > r))
            candidates << bit;
    // The search must start at the range nearest to r, so going down the ascending list is turned
    // round.
    if (down)
        std::reverse(candidates.begin(), candidates.end());
    for (unsigned int c : candidates) {
        unsigned int cLo = 0, cHi = 0;
        if (!m_wrapper.getFrequencyRangeMinMax(c, cLo, cHi))
            continue;
        // Set before the test, so that when no candidate reaches f the last readable one is kept.
        s = c;
        // Only the limit on the far side is tested. If f falls in a gap between two ranges, the
        // final clamp moves it to the near edge of the chosen one.
        if (down ? cLo <= f : cHi >= f)
            break;
    }
    if (s != r)
        m_wrapper.setFrequencyRange(s);
    // lo and hi still hold the old range's limits here and must be read again for s before
    // clamping.
    if (!m_wrapper.getFrequencyRangeMinMax(s, lo, hi))
        return;
    m_wrapper.setFrequency(clamped(f, lo, hi));
}
