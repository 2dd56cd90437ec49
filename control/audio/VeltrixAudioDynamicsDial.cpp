/*
 * Combines a caption, a knob and a typed value field into one dial whose behaviour depends on its
 * type. The constructor takes the sizes from the layout table, then installs the taper and the
 * field's pattern. A typed text passes through extractValueFromString, the validator's fixup and
 * rounding before setValue and valueChanged. In the other direction convertValueToString makes the
 * text, also for the range ends that paintEvent draws. Pattern, extraction and conversion have to
 * agree on the ratio forms, or the field could not take back its own text.
 */
#include "VeltrixAudioDynamicsDial.h"

#include "AudioGainText.h"
#include "ColourPalette.h"
#include "NumberText.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

const SwitcherFont& captionFont()
{
    static const SwitcherFont font(10, 1, false);
    return font;
}
const SwitcherFont& rangeFont()
{
    static const SwitcherFont font(13, 1, false);
    return font;
}

} // namespace

const QSize VeltrixAudioDynamicsDial::kValueEditSize(49, 21);

const QMap<int, VeltrixAudioDynamicsDial::DynamicsDialLayoutInfo>& VeltrixAudioDynamicsDial::kDynamicsLayoutMap()
{
    // The numbers are knob size, width, height and knob top, in the order of the struct's fields.
    static const QMap<int, DynamicsDialLayoutInfo> map{{Small, {VeltrixAudioDial::Small, 85, 98, 19}},
                                                       {Regular, {VeltrixAudioDial::Regular, 85, 110, 19}}};
    return map;
}

VeltrixAudioDynamicsDial::DynamicsDialLayoutInfo VeltrixAudioDynamicsDial::layoutOf(int size)
{
    // A size that is not in the table gives zeros rather than an error.
    return kDynamicsLayoutMap().value(size, DynamicsDialLayoutInfo{0, 0, 0, 0});
}

QString VeltrixAudioDynamicsDial::captionOf(int type)
{
    // Indexed by DynamicsDialType, so the order has to follow the enum; both ratio types share one
    // caption. The strings are only marked here and are translated at the lookup below, under the
    // same context.
    static const char* const kDynamicsDialLabelsMap[] = {
        QT_TRANSLATE_NOOP("VeltrixDynamicsDialNames", "Threshold"),
        QT_TRANSLATE_NOOP("VeltrixDynamicsDialNames", "Range"),
        QT_TRANSLATE_NOOP("VeltrixDynamicsDialNames", "Ratio"),
        QT_TRANSLATE_NOOP("VeltrixDynamicsDialNames", "Ratio"),
        QT_TRANSLATE_NOOP("VeltrixDynamicsDialNames", "Attack"),
        QT_TRANSLATE_NOOP("VeltrixDynamicsDialNames", "Hold"),
        QT_TRANSLATE_NOOP("VeltrixDynamicsDialNames", "Release")};
    if (type < 0 || type > Release)
        return QString();
    return QCoreApplication::translate("VeltrixDynamicsDialNames", kDynamicsDialLabelsMap[type]);
}

VeltrixAudioDynamicsDial::VeltrixAudioDynamicsDial(QWidget* parent, DynamicsDialSize size, DynamicsDialType type,
                                                   VeltrixAudioDial::ReadoutColor colour, const char* unit)
    : VeltrixAudioDialItem(layoutOf(size).knobSize, colour, parent, false), m_size(size), m_type(type),
      m_unit(QCoreApplication::translate("Unit", unit ? unit : "")),
      m_caption(new StyledLabelWithFont(captionFont(), captionOf(type), this))
{
    const DynamicsDialLayoutInfo layout = layoutOf(size);
    setFixedSize(layout.width, layout.height);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 1);
    box->setSpacing(0);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    box->addWidget(m_caption, 0, Qt::AlignHCenter | Qt::AlignTop);
    box->addSpacing(7);
    m_dial->knob()->setOrientation(Qt::Horizontal);
    // The knob is placed by hand outside the layout; the stretch below keeps the value field at
    // the bottom edge.
    m_dial->move((layout.width - m_dial->width()) / 2, layout.knobTop);
    m_valueBox->setFocusPolicy(Qt::ClickFocus);
    m_valueBox->setFixedSize(kValueEditSize);
    box->addStretch(1);
    box->addWidget(m_valueBox, 0, Qt::AlignHCenter | Qt::AlignBottom);
    // Both calls depend on m_type, which is not yet set while the base constructor runs, so they
    // are made here.
    initialiseConversion();
    initialiseValidator();
}

void VeltrixAudioDynamicsDial::setActive(bool active)
{
    m_active = active;
    m_dial->setActive(active);
    m_dial->update();
    update();
}

void VeltrixAudioDynamicsDial::initialiseConversion()
{
    // Frees the conversion already in place, so the call can be repeated without a leak.
    delete m_conversion;
    if (m_type == Threshold || m_type == Range)
        m_conversion = new LinearConversion;
    else
        m_conversion = new ExponentialConversion(false);
}

void VeltrixAudioDynamicsDial::initialiseValidator()
{
    const QString n = NumberText::unsignedPattern(1);
    QString p = AudioGain::numberPattern(false, 1);
    // The plain number stays allowed beside the ratio form, so the compressor field takes both 4
    // and 4:1.
    if (m_type == ExpanderRatio)
        p += QStringLiteral("|(1:(") + n + QStringLiteral("))");
    else if (m_type == CompressorRatio)
        p += QStringLiteral("|((") + n + QStringLiteral("):1)");
    m_validator->setRegExp(QRegExp(p));
    m_validator->setFractionDigits(1);
}

QString VeltrixAudioDynamicsDial::convertValueToString(double value)
{
    // Without grouping: "1000" is a text the field takes back, "1,000" is not.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    if (m_type == ExpanderRatio)
        return QStringLiteral("1:%1").arg(locale.toString(value, 'f', 1));
    if (m_type == CompressorRatio)
        return QStringLiteral("%1:1").arg(locale.toString(value, 'f', 1));
    // One decimal below 10 and none from 10 up: 9.5 stays 9.5 and 12.4 becomes 12, while -25 keeps
    // its decimal as -25.0.
    return locale.toString(value, 'f', value >= 10 ? 0 : 1);
}

QString VeltrixAudioDynamicsDial::extractValueFromString(const QString& text) const
{
    QRegExp re = m_validator->regExp();
    // The pattern may match anywhere in the text; an empty match counts as no number.
    if (re.indexIn(text) < 0 || re.matchedLength() <= 0)
        return QString();
    const QString match = re.cap(0);
    const int colon = match.indexOf(QLatin1Char(':'));
    // A compressor match of 4.0:1 gives 4.0, and so does an expander match of 1:4.0.
    if (m_type == CompressorRatio && colon >= 0)
        return match.left(colon);
    if (m_type == ExpanderRatio && colon >= 0)
        return match.mid(colon + 1);
    return text;
}

void VeltrixAudioDynamicsDial::onValueEditChanged()
{
    QString text = extractValueFromString(m_valueBox->text());
    bool ok = false;
    AudioGain::read(text, &ok);
    if (!ok) { // no number: nothing is sent
        showValueAgain();
        return;
    }
    // fixup can rewrite the text in place, so the number is read again afterwards instead of being
    // kept from the check.
    m_validator->fixup(text);
    // Sent as the field then shows it: whole numbers from 10 up ("92,5" is 93, never 92.5 shown as 92).
    double value = AudioGain::read(text);
    // Ratios are left out because they are shown with a decimal at any size. Rounding can leave
    // the range: with a maximum of 20.5, an entry of 20.5 rounds to 21 and the bound brings it
    // back.
    if (m_type != ExpanderRatio && m_type != CompressorRatio && value >= 10)
        value = qBound(getMinimum(), std::round(value), getMaximum());
    setValue(value);
    emit valueChanged(value);
}

QString VeltrixAudioDynamicsDial::lowRangeText() { return convertValueToString(getMinimum()); }

QString VeltrixAudioDynamicsDial::highRangeText()
{
    const double high = getMaximum();
    // Relies on Attack, Hold and Release being adjacent in the enum. From 1000 up the text is in
    // whole seconds, while 500 stays 500.
    if (m_type >= Attack && m_type <= Release && high >= 1000)
        return QStringLiteral("%1s").arg(QLocale().toString(high / 1000, 'f', 0));
    return convertValueToString(high);
}

void VeltrixAudioDynamicsDial::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColourPalette::kThunderstormGrey);
    p.setFont(rangeFont());
    p.setPen(ColourPalette::kWinterSkyGrey);
    const QFontMetrics fm(rangeFont());
    const QRect knob = m_dial->geometry();
    const int top = knob.y() + (m_size == Regular ? 48 : 38);
    const QString low = lowRangeText();
    const QString high = highRangeText();
    const int lw = fm.horizontalAdvance(low);
    const int hw = fm.horizontalAdvance(high);
    // Centres the text 2 pixels left of the knob's left edge unless the clamp applies: a knob at
    // 20 and a text 24 wide give 20 - 12 - 2 = 6.
    const QRect lowBox(std::max(0, knob.x() - lw / 2) - 2, top, lw, fm.tightBoundingRect(low).height());
    const QRect highBox(knob.x() + knob.width() - 2 - hw / 2, top, hw, fm.tightBoundingRect(high).height());
    p.drawText(lowBox, Qt::AlignCenter, low);
    p.drawText(highBox, Qt::AlignCenter, high);
    if (!m_unit.isEmpty()) {
        const int uw = fm.horizontalAdvance(m_unit);
        const QRect unitBox(knob.x() + knob.width() / 2 - uw / 2, knob.y() + knob.height(), uw, fm.height());
        p.drawText(unitBox, Qt::AlignTop | Qt::AlignHCenter, m_unit);
    }
}
