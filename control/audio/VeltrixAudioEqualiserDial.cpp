/*
 * Turns knob positions and typed text into gain, Q factor and frequency values, and shows reported
 * values on the same knob and entry. A knob move goes through onValueSelected, where selectedValue
 * converts it and drops repeats; typed text goes through onEditChanged, reached from
 * editingFinished or from eventFilter. Reports enter through onValueChanged, which stores
 * m_reported, places the knob unless it is held, and writes the entry through showEntryText. The
 * text kept there tells an edit from an untouched entry. The frequency class replaces the scale,
 * the text format and the signals but keeps this flow.
 */
#include "VeltrixAudioEqualiserDial.h"

#include "AudioGainText.h"
#include "ColourPalette.h"
#include "NumberText.h"
#include "StretchPixmapButton.h"
#include "SwitcherPainter.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QPaintEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace {

const QSize kDialSize(160, 71);
// The extra height of 34 is that of the range button holder made in addRanges.
const QSize kDialWithRangesSize(160, 105);
constexpr int kKnobMaximum = 1250;

// These are the source strings for the translation in the constructor, so they must match the keys
// of the translation files.
const QMap<int, QString>& dialName()
{
    static const QMap<int, QString> names = {{VeltrixAudioEqualiserDial::DialTypeFrequency, "Frequency"},
                                             {VeltrixAudioEqualiserDial::DialTypeGain, "Gain"},
                                             {VeltrixAudioEqualiserDial::DialTypeQFactor, "Q Factor"}};
    return names;
}

// A reported value in tenths, truncated toward zero; NaN counts as 0 and the rest is kept within
// what an int holds.
int tenths(double value)
{
    if (std::isnan(value))
        return 0;
    // The limits are applied before the cast because converting a double that int cannot hold is
    // undefined; an infinity ends at plus or minus 100000000. 4.27 gives 42 and -0.05 gives 0.
    return int(std::trunc(qBound(-1.0e8, value * 10.0, 1.0e8)));
}

const QList<QString>& gainRangeText()
{
    static const QList<QString> texts = {"-20", QCoreApplication::translate("VeltrixAudioEqualiserDial", "dB"), "+20"};
    return texts;
}

const QList<double>& qFactorRangeNumbers()
{
    static const QList<double> numbers = {0.3, 10.3};
    return numbers;
}

} // namespace

// There is no entry for the frequency type, which converts through kFrequencyRanges instead;
// lookups here therefore name a default pair.
const QMap<int, QList<int>> VeltrixAudioEqualiserDial::kDialRange = {{DialTypeGain, {-200, 200}},
                                                                    {DialTypeQFactor, {3, 103}}};

// The two lists of an entry run in parallel and must be equally long and ascending, since fromDial
// and toDial interpolate between neighbours. In range 2, positions 0 to 900 cover 100 to 999 Hz
// and positions 900 to 1250 cover 999 to 1480 Hz. The end values are also written out in
// frequencyRangeText.
const QMap<unsigned int, VeltrixAudioEqualiserFrequencyDial::FrequencyRanges>
    VeltrixAudioEqualiserFrequencyDial::kFrequencyRanges = {
        {1, {{30, 395}, {0, 1250}}},
        {2, {{100, 999, 1480}, {0, 900, 1250}}},
        {4, {{450, 999, 7910}, {0, 550, 1250}}},
        {8, {{1400, 9999, 21700}, {0, 860, 1250}}},
};

const QMap<unsigned int, QString> VeltrixAudioEqualiserFrequencyDial::kFrequencyGroupName = {
    {1, "L"}, {2, "ML"}, {4, "MH"}, {8, "H"}};

// The middle text counts as a unit only when there are three or more; with two texts the second is
// the right end. drawText takes a baseline, so the text's own height is added to each vertical
// offset. The end texts sit at a fixed height of 52 in the widget and take only their horizontal
// place from the knob, while the unit is centred below it.
void paintTextDial(SwitcherFont& font, SwitcherPainter& painter, QPoint p, QSize s, QList<QString> texts)
{
    if (texts.isEmpty())
        return;
    const QFontMetrics metrics(font);
    const QString first = texts.at(0);
    const QString unit = texts.size() >= 3 ? texts.at(1) : QString();
    const QString last = texts.size() >= 3 ? texts.at(2) : (texts.size() >= 2 ? texts.at(1) : QString());
    painter->setFont(font);
    const QRect f = metrics.tightBoundingRect(first);
    painter->drawText(QPoint(p.x() + 10 - f.width(), f.height() + 52), first);
    if (!unit.isEmpty()) {
        const QRect u = metrics.tightBoundingRect(unit);
        painter->drawText(QPoint(p.x() + s.width() / 2 - u.width() / 2, p.y() + s.height() + u.height() + 4), unit);
    }
    if (!last.isEmpty()) {
        const QRect l = metrics.tightBoundingRect(last);
        painter->drawText(QPoint(p.x() + s.width() - 10, l.height() + 52), last);
    }
}

// ---- Gain and Q factor -----------------------------------------------------------------------

VeltrixAudioEqualiserDial::VeltrixAudioEqualiserDial(DialType type, QWidget* parent)
    : VeltrixAudioEqualiserDial(type, parent, false)
{
}

// The unnamed bool only tells this constructor from the public one, which delegates to it; its
// value is not used. Everything both kinds of dial share is built here.
VeltrixAudioEqualiserDial::VeltrixAudioEqualiserDial(DialType type, QWidget* parent, bool)
    : QWidget(parent), m_type(type), m_scaleFont(13, 1, false)
{
    setFixedSize(kDialSize);
    const SwitcherFont font(10, 1, false);

    m_outerLayout = new QVBoxLayout(this);
    m_outerLayout->setContentsMargins(0, 0, 0, 0);
    m_outerLayout->setSpacing(0);
    auto* row = new QWidget(this);
    row->setFixedSize(kDialSize);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    m_left = new QWidget(row);
    m_left->setFixedSize(80, 71);
    m_right = new QWidget(row);
    m_right->setFixedSize(80, 71);
    rowLayout->addWidget(m_left);
    rowLayout->addWidget(m_right);
    m_outerLayout->addWidget(row);

    auto* leftLayout = new QVBoxLayout(m_left);
    leftLayout->setContentsMargins(12, 14, 0, 14);
    leftLayout->setSpacing(0);
    auto* name = new StyledLabelWithFont(
        font, QCoreApplication::translate("Name of the band frequency dial", dialName().value(type).toUtf8().constData()),
        m_left);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    leftLayout->addWidget(name);
    leftLayout->addStretch();
    m_entry = new StyledLineEdit(m_left);
    m_entry->setFixedSize(49, 21);
    m_entry->setAlignment(Qt::AlignCenter);
    m_entry->setFont(font);
    m_entry->setFocusPolicy(Qt::ClickFocus);
    m_entry->setStyleSheet(
        "QLineEdit { border-radius: 4px; border: 1px solid rgb(40, 40, 40); background-color: rgb(23, 23, 23); }");
    // The entry keeps a pointer to this member, so the frequency constructor can change the
    // accepted text just by setting another expression on it.
    m_validator.setRegExp(QRegExp(AudioGain::numberPattern(false, 1)));
    m_entry->setValidator(&m_validator);
    leftLayout->addWidget(m_entry);
    // Only an edit is sent: an entry that still shows the value (its focus taken by a click on the
    // knob, or typed back to the same text) sends nothing.
    connect(m_entry, &QLineEdit::editingFinished, this, [this] {
        if (m_entry->text() != m_shownText)
            onEditChanged();
    });
    m_entry->installEventFilter(this);

    auto* rightLayout = new QVBoxLayout(m_right);
    rightLayout->setContentsMargins(12, 9, 0, 0);
    rightLayout->setSpacing(0);
    m_knob = new VeltrixAudioDial(VeltrixAudioDial::Small, VeltrixAudioDial::Aquamarine, m_right,
                                  type == DialTypeGain);
    m_knob->setRange(0, kKnobMaximum);
    rightLayout->addWidget(m_knob);
    rightLayout->addStretch();
    // The call is virtual, so a frequency dial receives its own onValueSelected from this one
    // connection.
    connect(m_knob, &VeltrixAudioDial::sliderMoved, this, [this](int position) { onValueSelected(position); });
    connect(m_knob, &VeltrixAudioDial::sliderPressed, this, [this] {
        // The three values are taken together at the press and form the reference for
        // selectedValue. Starting m_sentValue at the reported value keeps the first small movement
        // from sending what the switcher already has.
        m_pressPosition = m_knob->knob()->value();
        m_pressValue = m_reported;
        m_sentValue = m_reported;
    });
    connect(m_knob, &VeltrixAudioDial::sliderReleased, this, [this] {
        // A click or an ended hold leaves the knob at the switcher's value.
        if (!m_knob->knob()->movedSincePress() && !std::isnan(m_reported))
            m_knob->setPositionSilently(convertToDial(reportedInDialUnits()));
    });
}

// Virtual because the release handler needs the units of convertToDial: tenths here, hertz in the
// frequency dial.
int VeltrixAudioEqualiserDial::reportedInDialUnits() const { return tenths(m_reported); }

// Example for a gain reported as 4.27: the knob is placed at 756, and 756 converts back to 41
// tenths. Without the stored press value, turning away and back would send 4.1 in place of 4.27.
// m_pressPosition starts at -1, which no knob position equals, so before a first press the
// position is simply converted.
bool VeltrixAudioEqualiserDial::selectedValue(int position, double scale, double& value)
{
    // Back at the press position the knob holds the value reported there, not the position's
    // rounded neighbour; only a value the switcher does not hold is sent.
    value = position == m_pressPosition && !std::isnan(m_pressValue) ? m_pressValue : convertFromDial(position) / scale;
    if (AudioGain::sameHundredths(value, m_sentValue))
        return false;
    // Several positions share one value, about three per tenth of a decibel, so remembering the
    // last one sent reduces a slow turn to one signal per step.
    m_sentValue = value;
    return true;
}

void VeltrixAudioEqualiserDial::setActive(bool active)
{
    m_active = active;
    activateWidgets();
}

void VeltrixAudioEqualiserDial::setEqualiserActive(bool active)
{
    m_equaliserActive = active;
    activateWidgets();
}

// The dial's own flag and the equaliser's flag are kept apart and joined here, so switching the
// equaliser back on does not enable a dial that is itself inactive.
void VeltrixAudioEqualiserDial::activateWidgets()
{
    m_knob->setActive(m_active && m_equaliserActive);
    update();
}

// Multiplying before dividing keeps the precision of the integer arithmetic; the largest product,
// 400 * 1250, fits an int easily. For a gain, position 625 gives -200 + 200 = 0; for a Q factor it
// gives 3 + 50 = 53, that is 5.3.
int VeltrixAudioEqualiserDial::convertFromDial(int position)
{
    const QList<int> range = kDialRange.value(m_type, {0, 0});
    const int lo = range.at(0), hi = range.at(1);
    return qBound(lo, lo + (hi - lo) * position / kKnobMaximum, hi);
}

// Inverse of convertFromDial, rounded down to a whole position, so a round trip can lose a tenth.
// Values beyond the scale end at 0 or 1250: a Q factor of 103 tenths gives 100 * 1250 / 100 =
// 1250, and anything higher stays there.
int VeltrixAudioEqualiserDial::convertToDial(int value)
{
    const QList<int> range = kDialRange.value(m_type, {0, 1});
    const int lo = range.at(0), hi = range.at(1);
    if (hi == lo)
        return 0;
    // tenths can return up to 100000000, which times 1250 would overflow an int; the limit and the
    // wider type prevent that.
    const long long v = qBound(-1000000, value, 1000000);
    return int(qBound(0LL, (v - lo) * kKnobMaximum / (hi - lo), (long long)kKnobMaximum));
}

void VeltrixAudioEqualiserDial::onValueSelected(int position)
{
    double value = 0;
    if (selectedValue(position, 10.0, value))
        emit valueSelected(value);
}

// Typed values are limited to the scale: 25 typed into a gain dial becomes 250 tenths, then 200,
// and +20.0 is shown and sent.
void VeltrixAudioEqualiserDial::onEditChanged()
{
    bool ok = false;
    const double typed = AudioGain::read(m_entry->text(), &ok);
    if (!ok) {
        updateEditFromValue(m_shownValue); // no number: nothing is sent
        return;
    }
    const QList<int> range = kDialRange.value(m_type, {0, 0});
    const int v = qBound(range.at(0), tenths(typed), range.at(1));
    // The entry is written before the signal goes out, so that a report arriving during the emit
    // has the last word on the text.
    updateEditFromValue(v);
    emit valueSelected(v / 10.0);
}

// The unrounded value goes to m_reported while knob and entry use tenths. For a NaN the entry
// shows +0.0 but m_reported stays NaN, which the other methods treat as no value known.
void VeltrixAudioEqualiserDial::onValueChanged(double value)
{
    const int t = tenths(value);
    m_reported = value;
    if (!m_knob->knob()->isSliderDown())
        m_knob->setPositionSilently(convertToDial(t));
    updateEditFromValue(t);
    update();
}

void VeltrixAudioEqualiserDial::updateEditFromValue(int value)
{
    // Kept so that onEditChanged can restore the entry when the typed text holds no number.
    m_shownValue = value;
    // Zero also gets a plus sign; negative numbers bring their own sign. With a decimal point
    // locale, 42 becomes "+4.2" and -5 becomes "-0.5".
    showEntryText((value >= 0 ? QString("+") : QString()) + QLocale().toString(value / 10.0, 'f', 1));
}

bool VeltrixAudioEqualiserDial::eventFilter(QObject* watched, QEvent* event)
{
    // The line edit ends no editing on a text its validator does not take ("12,34" could begin
    // "12,345"): Return, Enter and the focus leaving take its number all the same, so that the entry
    // never keeps an edit that was not sent.
    if (watched != m_entry || m_entry->hasAcceptableInput() || m_entry->text() == m_shownText)
        return QWidget::eventFilter(watched, event);
    // A popup such as the entry's context menu takes the focus only for a while, so the edit is
    // not finished yet.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        onEditChanged();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            onEditChanged();
    }
    // The event is still passed on. onEditChanged has already rewritten the entry to m_shownText,
    // so an editingFinished raised by the same event sends nothing a second time.
    return QWidget::eventFilter(watched, event);
}

// Texts the dial writes itself must go through here. A direct setText would leave m_shownText
// behind, and the next loss of focus would send the text as if the operator had typed it.
void VeltrixAudioEqualiserDial::showEntryText(const QString& text)
{
    m_shownText = text;
    m_entry->setText(text);
}

// Adding only these offsets is enough because the row lies at the dial's origin and m_right at the
// top of the row; a margin in either layout would have to be added here.
QPoint VeltrixAudioEqualiserDial::knobPosition() const
{
    return QPoint(m_right->x() + m_knob->x(), m_knob->y());
}

void VeltrixAudioEqualiserDial::paintEvent(QPaintEvent*)
{
    if (m_type == DialTypeFrequency)
        return;
    SwitcherPainter painter(this);
    painter->setRenderHint(QPainter::Antialiasing);
    painter.setPen(ColourPalette::kWinterSkyGrey);
    QList<QString> texts;
    if (m_type == DialTypeGain) {
        texts = gainRangeText();
    } else {
        // Two texts without a unit, "+0.3" and "+10.3" with a decimal point locale, so
        // paintTextDial places them at the two ends.
        for (double n : qFactorRangeNumbers())
            texts << QString("+") + QLocale().toString(n, 'g', 6);
    }
    paintTextDial(m_scaleFont, painter, knobPosition(), m_knob->size(), texts);
}

// ---- Frequency -------------------------------------------------------------------------------

VeltrixAudioEqualiserFrequencyDial::VeltrixAudioEqualiserFrequencyDial(QWidget* parent)
    : VeltrixAudioEqualiserDial(DialTypeFrequency, parent, true)
{
    // Hertz as a number (a fraction after a comma or a full stop is dropped, never read as more
    // digits), or kilohertz as "2k50" or "12k5"; an entry without a number sends nothing.
    m_validator.setRegExp(QRegExp(QStringLiteral("(") + NumberText::unsignedPattern() +
                                  QStringLiteral(")?|[.,]|([0-9]k[0-9][0-9])|([1-9][0-9]k[0-9])")));
}

// The translated unit is looked up once, at the first call. An unknown range returns a reference
// to the static empty list, for which paintTextDial draws nothing.
const QList<QString>& VeltrixAudioEqualiserFrequencyDial::frequencyRangeText(unsigned int range)
{
    static const QString hz = QCoreApplication::translate("VeltrixAudioEqualiserFrequencyDial", "Hz");
    static const QMap<unsigned int, QList<QString>> texts = {{1, {"30", hz, "395"}},
                                                            {2, {"100", hz, "1k48"}},
                                                            {4, {"450", hz, "7k91"}},
                                                            {8, {"1k40", hz, "21k7"}}};
    static const QList<QString> none;
    auto it = texts.find(range);
    return it == texts.end() ? none : *it;
}

void VeltrixAudioEqualiserFrequencyDial::addRanges(unsigned int supported)
{
    m_offered.clear();
    // The ascending order is also the button order: an index into m_offered is the index of its
    // button in onRangeSelected and onRangeChanged. A supported value of 6 gives {2, 4} and the
    // buttons ML and MH; other bits are ignored.
    for (unsigned int r : {1u, 2u, 4u, 8u})
        if (supported & r)
            m_offered.append(r);
    if (m_offered.size() < 2 || m_rangeRow)
        return;
    setFixedSize(kDialWithRangesSize);
    auto* holder = new QWidget(this);
    holder->setFixedSize(160, 34);
    m_outerLayout->addWidget(holder);
    m_rangeRow = new StretchPixmapButtonGroup(holder, ColourPalette::kAquamarine, 22);
    m_rangeRow->setFixedSize(137, 22);
    m_rangeRow->move(12, 4);
    for (unsigned int r : m_offered)
        m_rangeRow->addButton(
            QCoreApplication::translate("Frequency button", kFrequencyGroupName.value(r).toUtf8().constData()));
    connect(m_rangeRow, &StretchPixmapButtonGroup::buttonClicked, this,
            &VeltrixAudioEqualiserFrequencyDial::onRangeSelected);
    // The new row takes over the active state, which may have been set before the row existed.
    activateWidgets();
}

// Only passes the choice on. The scale stays as it is until onRangeChanged reports the new range.
void VeltrixAudioEqualiserFrequencyDial::onRangeSelected(int index)
{
    if (index >= 0 && index < m_offered.size())
        emit rangeSelected(m_offered.at(index));
}

// Finds the segment around p and interpolates in whole hertz. Range 2 at position 450 gives 100 +
// 899 * 450 / 900 = 549. A border shared by two segments gives the same frequency from either, and
// an unknown range has empty lists and gives 0.
int VeltrixAudioEqualiserFrequencyDial::fromDial(unsigned int range, int p)
{
    const FrequencyRanges r = kFrequencyRanges.value(range);
    for (int i = 0; i + 1 < r.positions.size(); ++i) {
        if (r.positions[i] <= p && p <= r.positions[i + 1]) {
            const int f = r.frequencies[i] + (r.frequencies[i + 1] - r.frequencies[i]) * (p - r.positions[i]) /
                                                 (r.positions[i + 1] - r.positions[i]);
            return qBound(r.frequencies[i], f, r.frequencies[i + 1]);
        }
    }
    return 0;
}

// Interpolates the other way, also rounding down: 549 Hz in range 2 gives 449 * 900 / 899 = 449,
// one position below the 450 it came from. Unlike the base class there is no limiting to the ends:
// a frequency outside the range matches no segment and gives 0. As f is checked against the
// segment before multiplying, the product stays small.
int VeltrixAudioEqualiserFrequencyDial::toDial(unsigned int range, int f)
{
    const FrequencyRanges r = kFrequencyRanges.value(range);
    for (int i = 0; i + 1 < r.frequencies.size(); ++i) {
        if (r.frequencies[i] <= f && f <= r.frequencies[i + 1]) {
            const int p = r.positions[i] + (f - r.frequencies[i]) * (r.positions[i + 1] - r.positions[i]) /
                                               (r.frequencies[i + 1] - r.frequencies[i]);
            return qBound(r.positions[i], p, r.positions[i + 1]);
        }
    }
    return 0;
}

int VeltrixAudioEqualiserFrequencyDial::convertFromDial(int position) { return fromDial(m_currentRange, position); }

int VeltrixAudioEqualiserFrequencyDial::convertToDial(int value) { return toDial(m_currentRange, value); }

// Dial units are hertz here, hence the scale of 1. The signal emitted is this class's uint32_t
// one, which hides the base's double signal of the same name.
void VeltrixAudioEqualiserFrequencyDial::onValueSelected(int position)
{
    double value = 0;
    if (selectedValue(position, 1.0, value))
        emit valueSelected(uint32_t(value));
}

int VeltrixAudioEqualiserFrequencyDial::reportedInDialUnits() const { return int(qMin<uint32_t>(m_lastFrequency, INT_MAX)); }

// Hides the base slot and does not override it, as that one is not virtual: a call through a base
// pointer would treat the number as a gain or Q factor. The cap keeps a large unsigned value from
// turning negative as an int.
void VeltrixAudioEqualiserFrequencyDial::onValueChanged(uint32_t frequency)
{
    if (!m_knob->knob()->isSliderDown())
        m_knob->setPositionSilently(convertToDial(int(qMin<uint32_t>(frequency, INT_MAX))));
    showEntryText(frequencyText(frequency));
    m_lastFrequency = frequency;
    m_reported = frequency;
    update();
}

void VeltrixAudioEqualiserFrequencyDial::onRangeChanged(VynSwitcherVeltrixAudioEqualizerBandFrequencyRange range)
{
    if (!kFrequencyRanges.contains(range))
        return; // no scale for it: keep the current one
    if (m_rangeRow) {
        for (int i = 0; i < m_offered.size(); ++i) {
            if (m_offered.at(i) != range)
                continue;
            // The button ids must equal the indexes into m_offered; for an unknown id the group
            // returns null and nothing is checked.
            if (QAbstractButton* b = m_rangeRow->buttonGroup()->button(i)) {
                // The row and its group are both silenced, so that showing a reported range does
                // not come back as a choice by the operator.
                const QSignalBlocker blockRow(m_rangeRow);
                const QSignalBlocker blockGroup(m_rangeRow->buttonGroup());
                b->setChecked(true);
            }
        }
    }
    // The position must be read on the old scale before m_currentRange changes, so the knob keeps
    // its frequency and not its place. From range 1 to range 2, position 1250 means 395 Hz and
    // becomes 295 * 900 / 899 = 295.
    const int f = convertFromDial(m_knob->knob()->value());
    m_currentRange = range;
    if (!m_knob->knob()->isSliderDown())
        m_knob->setPositionSilently(convertToDial(f));
    update();
}

uint32_t VeltrixAudioEqualiserFrequencyDial::extractValueStringFromEdit(const QString& text)
{
    const QLocale locale;
    auto read = [&](const QString& s) -> qulonglong {
        bool ok = false;
        const qulonglong v = locale.toULongLong(s, &ok);
        // With this cap, whole * 1000 + fraction cannot overflow 64 bits below.
        return ok ? qMin<qulonglong>(v, UINT32_MAX) : 0;
    };
    const int k = text.indexOf('k');
    if (k < 0) {
        const double hz = AudioGain::read(text);
        // The bounds are tested before the cast, which is undefined for a double out of range.
        // Negative numbers and NaN give 0, too large ones the maximum.
        return hz >= 0 && hz < double(UINT32_MAX) ? uint32_t(hz) : (hz > 0 ? UINT32_MAX : 0);
    }
    // The digits after "k" are a decimal fraction of a kilohertz: "1k48" and "21k7" as the
    // pattern has them, and an entry ended short of it ("1k4") as written, never 1040 Hz.
    const qulonglong whole = read(text.left(k));
    const QString digits = text.mid(k + 1).left(3);
    qulonglong fraction = read(digits);
    // Pads the fraction to three digits: "1k4" gives 4, then 40, then 400, so 1400 Hz; "21k7"
    // gives 21700, and "1k" alone 1000.
    for (int i = digits.size(); i < 3; ++i)
        fraction *= 10;
    const qulonglong v = whole * 1000 + fraction;
    return uint32_t(qMin<qulonglong>(v, UINT32_MAX));
}

// Shows three digits from 1 kHz up to 100 kHz and cuts off the rest: 1489 becomes "1k48" and 21799
// becomes "21k7".
QString VeltrixAudioEqualiserFrequencyDial::frequencyText(uint32_t f)
{
    if (f < 1000)
        return QString::number(f);
    const QString whole = QString::number(f / 1000) + "k";
    if (f < 10000)
        return whole + QString("%1").arg((f % 1000) / 10, 2, 10, QChar('0'));
    return whole + QString::number((f % 1000) / 100);
}

void VeltrixAudioEqualiserFrequencyDial::updateEditFromValue(int value)
{
    showEntryText(frequencyText(uint32_t(qMax(0, value))));
}

// The entry falls back to the last reported frequency at once and shows the typed one only when a
// report brings it. A report that arrives during the emit has already updated m_lastFrequency. The
// typed value is not limited to the current range here.
void VeltrixAudioEqualiserFrequencyDial::onEditChanged()
{
    if (!AudioGain::holdsNoNumber(m_entry->text()))
        emit valueEdited(extractValueStringFromEdit(m_entry->text()));
    showEntryText(frequencyText(m_lastFrequency));
}

void VeltrixAudioEqualiserFrequencyDial::activateWidgets()
{
    VeltrixAudioEqualiserDial::activateWidgets();
    // The row is null until addRanges has built it, and stays so for a band with fewer than two
    // ranges.
    if (m_rangeRow)
        m_rangeRow->setActive(m_active && m_equaliserActive);
}

void VeltrixAudioEqualiserFrequencyDial::paintEvent(QPaintEvent* event)
{
    // The base returns without drawing for the frequency type, so the scale texts are painted
    // once, below.
    VeltrixAudioEqualiserDial::paintEvent(event);
    SwitcherPainter painter(this);
    painter->setRenderHint(QPainter::Antialiasing);
    painter.setPen(ColourPalette::kWinterSkyGrey);
    paintTextDial(m_scaleFont, painter, knobPosition(), m_knob->size(), frequencyRangeText(m_currentRange));
}
