/*
 * Gives the Qt controls their palette, font, sizes and style, and changes how they handle wheel,
 * click and key events. Line edits, text edits, push buttons and spin boxes borrow styles shared
 * by the whole process, while a check box or slider owns its style and detaches it before deleting
 * it. Much of the code handles typed numbers: validate judges the text, fixup rewrites it at
 * commit and valueFromText turns it into the value. All three strip prefix and suffix and read
 * through NumberText, so they must keep agreeing on what a text means. A text a spin box refuses
 * turns red through the StyledLineEdit installed as its editor.
 */
#include "StyledWidgets.h"

#include "ColourPalette.h"
#include "NumberText.h"
#include "SliderHandleGrab.h"
#include "StyledStyles.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QTextCursor>
#include <QWheelEvent>

#include <cmath>

namespace {

// Shared styles live until the process ends: they are never deleted, so no style is torn down
// after the last QApplication of the restart loop has gone.
LineEditStyle* lineEditStyle()
{
    // Made on the first call and shared from then on. QWidget::setStyle takes no ownership, so a
    // widget that goes away leaves the style alone.
    static LineEditStyle* style = new LineEditStyle;
    return style;
}
TextEditStyle* textEditStyle()
{
    static TextEditStyle* style = new TextEditStyle;
    return style;
}
StyledPushButtonStyle* pushButtonStyle()
{
    static StyledPushButtonStyle* style = new StyledPushButtonStyle;
    return style;
}
SpinBoxStyle* spinBoxStyle()
{
    static SpinBoxStyle* style = new SpinBoxStyle;
    return style;
}
// A second object of the same class as spinBoxStyle(): whole-number boxes and decimal boxes do not
// share one instance.
SpinBoxStyle* integerSpinBoxStyle()
{
    static SpinBoxStyle* style = new SpinBoxStyle;
    return style;
}

SwitcherFont regularFont() { return SwitcherFont(9, 1, false); }

// Works on a copy, so the palette constant passed in keeps its own alpha.
QColor withAlphaF(const QColor& c, qreal alpha)
{
    QColor r(c);
    r.setAlphaF(alpha);
    return r;
}

// QPalette::All writes the disabled group as well, so the Disabled colour has to be set after it;
// the other way round it would be overwritten. The palettes further down follow the same order.
void setLabelPalette(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kSmokeGrey);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, ColourPalette::kWinterSkyGrey);
    w->setPalette(pal);
}

} // namespace

// ---- labels -------------------------------------------------------------------------------------

StyledLabel::StyledLabel(QWidget* parent, Qt::WindowFlags f) : QLabel(parent, f) { StyledLabel::init(); }

// init() is virtual, but a derived class does not exist yet while this constructor runs. The
// qualified call says so: StyledLabel's version runs here, and a derived class calls its own from
// its own constructor.
StyledLabel::StyledLabel(const QString& text, QWidget* parent, Qt::WindowFlags f) : QLabel(text, parent, f)
{
    StyledLabel::init();
}

void StyledLabel::init()
{
    setFont(regularFont());
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setLabelPalette(this);
}

// Qt sends the release to the label that was pressed even when the pointer has left it, hence the
// test of the position: a press dragged off the label gives no onClicked. In a label 80 wide, x =
// 79 still counts and x = 80 does not.
void StyledLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && QRect(0, 0, width(), height()).contains(event->pos()))
        emit onClicked();
}

// The base constructor has already applied the regular font and the right alignment. m_font is set
// before the body runs, so this init() can put it over the regular font while the alignment stays.
StyledLabelWithFont::StyledLabelWithFont(SwitcherFont font, QWidget* parent, Qt::WindowFlags f)
    : StyledLabel(parent, f), m_font(font)
{
    StyledLabelWithFont::init();
}

StyledLabelWithFont::StyledLabelWithFont(SwitcherFont font, const QString& text, QWidget* parent,
                                         Qt::WindowFlags f)
    : StyledLabel(text, parent, f), m_font(font)
{
    StyledLabelWithFont::init();
}

void StyledLabelWithFont::init()
{
    setFont(m_font);
    setLabelPalette(this);
}

// ---- check box and radio buttons ----------------------------------------------------------------

StyledCheckBox::StyledCheckBox(QWidget* parent) : QCheckBox(parent) { init(); }

StyledCheckBox::StyledCheckBox(const QString& text, bool elide, QWidget* parent) : QCheckBox(parent)
{
    // Has to come before setText: eliding measures with the style and the font that init() sets.
    init();
    setText(text, elide);
}

StyledCheckBox::~StyledCheckBox()
{
    // The widget must not keep a pointer to its own style once that is gone.
    setStyle(nullptr);
    delete m_style;
}

// Each box gets a style object of its own because the pixmap setters write into it; a shared style
// would change the look of other boxes too.
void StyledCheckBox::init()
{
    m_style = new StyledCheckBoxCustomStyle;
    setStyle(m_style);
    setFont(regularFont());
    setLabelPalette(this);
    m_id = 0;
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QCheckBox::toggled, this, &StyledCheckBox::onToggled);
}

// The new style is installed before the old one is deleted, so the box never points at a deleted
// style. The argument must be a different object from the current style, and not null, since the
// pixmap setters use m_style unchecked. Pixmaps set on the old style are not carried over.
void StyledCheckBox::replaceCustomStyle(StyledCheckBoxCustomStyle* style)
{
    StyledCheckBoxCustomStyle* previous = m_style;
    m_style = style;
    setStyle(m_style);
    delete previous;
}

void StyledCheckBox::setText(const QString& text, bool elide)
{
    if (!elide) {
        QCheckBox::setText(text);
        return;
    }
    // The text gets the box's current width less the indicator and its spacing: 120 wide with a 16
    // indicator and 4 spacing leaves 100. The shortened string is what is stored, so text()
    // returns it with the ellipsis, and a later change of width needs another call with the full
    // text.
    QStyleOption option;
    const int used = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this) +
                     style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    QCheckBox::setText(fontMetrics().elidedText(text, Qt::ElideRight, width() - used));
}

void StyledCheckBox::setNormalPixmaps(const SwitcherPixmap& unchecked, const SwitcherPixmap& checked)
{
    m_style->setNormalPixmap(unchecked, checked);
    update();
}

void StyledCheckBox::setDisabledPixmaps(const SwitcherPixmap& unchecked, const SwitcherPixmap& checked)
{
    m_style->setDisabledPixmap(unchecked, checked);
    update();
}

void StyledCheckBox::setPartiallyCheckedPixmap(const SwitcherPixmap& enabled, const SwitcherPixmap& disabled)
{
    m_style->setPartiallyCheckedPixmap(enabled, disabled);
    update();
}

// With id 3, switching on emits toggledId(3, true) and then toggledOnId(3); switching off emits
// only toggledId(3, false). A listener that only wants the newly chosen button can use toggledOnId
// alone.
void StyledCheckBox::onToggled(bool checked)
{
    emit toggledId(m_id, checked);
    if (checked)
        emit toggledOnId(m_id);
}

bool StyledCheckBox::event(QEvent* event)
{
    if (event->type() == QEvent::Wheel)
        return QWidget::event(event); // never consumed: the enclosing area scrolls
    return QCheckBox::event(event);
}

// The id stays 0 until setId is called, so buttons sharing one receiver need their ids before they
// can be told apart.
RadioButtonWithId::RadioButtonWithId(QWidget* parent) : QRadioButton(parent)
{
    connect(this, &QRadioButton::toggled, this, &RadioButtonWithId::onToggled);
    setFocusPolicy(Qt::NoFocus);
}

void RadioButtonWithId::onToggled(bool checked)
{
    emit toggledId(m_id, checked);
    if (checked)
        emit toggledOnId(m_id);
}

void RadioButtonWithId::mousePressEvent(QMouseEvent* event) { QAbstractButton::mousePressEvent(event); }

StyledRadioButton::StyledRadioButton(QWidget* parent) : RadioButtonWithId(parent)
{
    setObjectName("StyledRadioButton");
    setFont(regularFont());
}

// ---- push button --------------------------------------------------------------------------------

StyledPushButton::StyledPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setStyle(pushButtonStyle());
    m_alignment = Qt::AlignCenter;
    m_userCheckable = false;
    setFixedHeight(27);
    setMinimumWidth(112);
    setFocusPolicy(Qt::NoFocus);
    setFont(regularFont());
    setFlat(true);
    setContentsMargins(15, 0, 15, 0);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::ButtonText, ColourPalette::kBonesGrey);
    // Reads back the colour set just above, so bright and normal text match. The disabled colour
    // that follows is for ButtonText only; BrightText keeps this one in every group.
    pal.setColor(QPalette::All, QPalette::BrightText, pal.color(QPalette::Active, QPalette::ButtonText));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, ColourPalette::kRaincloudGrey);
    setPalette(pal);
}

void StyledPushButton::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

// The minimum width wins for short texts: 60 pixels of text plus margins of 15 and 15 make 90, so
// the hint is 112, while 100 pixels of text give 130. The height repeats the fixed 27 of the
// constructor, so the two have to change together.
QSize StyledPushButton::sizeHint() const
{
    const QMargins m = contentsMargins();
    return QSize(qMax(minimumWidth(), fontMetrics().horizontalAdvance(text()) + m.left() + m.right()), 27);
}

bool StyledPushButton::event(QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // Ignoring the event lets Qt pass the wheel on to the parent, so an area around the button
        // can still scroll.
        event->ignore();
        return false;
    }
    return QPushButton::event(event);
}

// QAbstractButton calls this on a click. Unless setUserCheckable(true) was called, a click leaves
// the check state of a checkable button alone and only code changes it, through setChecked.
void StyledPushButton::nextCheckState()
{
    if (m_userCheckable)
        QPushButton::nextCheckState();
}

// ---- slider -------------------------------------------------------------------------------------

StyledSlider::StyledSlider(QWidget* parent) : QSlider(parent) { init(); }
StyledSlider::StyledSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) { init(); }

// The style is taken off first, so the slider holds no pointer to it when it is deleted.
StyledSlider::~StyledSlider()
{
    setStyle(nullptr);
    delete m_style;
}

void StyledSlider::init()
{
    // init() is public and may run again; the guard keeps the first style, so a second call
    // neither leaks it nor allocates another.
    if (!m_style) {
        m_style = new AbsClickSliderStyle;
        setStyle(m_style);
    }
    setObjectName("StyledSlider");
    setFocusPolicy(Qt::NoFocus);
    SliderHandleGrab::install(this); // a click on the groove jumps, one on the handle grabs it
}

// The wheel never changes the value; ignored, the event goes on to the parent.
void StyledSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }

// ---- line and text edits ------------------------------------------------------------------------

StyledLineEdit::StyledLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setStyle(lineEditStyle());
    // The field uses its member validator by pointer, so setMaxByteSize takes effect without
    // setting it again.
    setValidator(&m_validator);
    setFont(regularFont());
    setFixedHeight(25);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Base, ColourPalette::kAsphaltGrey);
    pal.setColor(QPalette::Disabled, QPalette::Base, withAlphaF(ColourPalette::kAsphaltGrey, 0.6));
    pal.setColor(QPalette::All, QPalette::Text, ColourPalette::kBonesGrey);
    pal.setColor(QPalette::Disabled, QPalette::Text, ColourPalette::kRaincloudGrey);
    pal.setColor(QPalette::All, QPalette::HighlightedText, ColourPalette::kBonesGrey);
    pal.setColor(QPalette::Disabled, QPalette::HighlightedText, ColourPalette::kRaincloudGrey);
    pal.setColor(QPalette::All, QPalette::Highlight, ColourPalette::kGrey3);
    pal.setColor(QPalette::Disabled, QPalette::Highlight, withAlphaF(ColourPalette::kAsphaltGrey, 0.6));
    setPalette(pal);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

// Changes the limit only; a text already in the field is not looked at here.
void StyledLineEdit::setMaxByteSize(int bytes) { m_validator.setMaxByteSize(bytes); }

void StyledLineEdit::showReportedText(const QString& text)
{
    if (isModified())
        return;
    // The earlier blocking state is put back, not simply cleared, so a caller that had blocked the
    // signals itself still has them blocked afterwards.
    const bool wasBlocked = blockSignals(true);
    setText(text);
    blockSignals(wasBlocked);
}

// Typing sets the modified flag, and clearing it is what lets showReportedText through again. A
// commit that only read text() would leave later reports ignored.
QString StyledLineEdit::takeTypedText()
{
    setModified(false);
    return text();
}

void StyledLineEdit::markRefused()
{
    // A second mark must not save the palette again: m_unmarked would then hold the red one, and
    // the normal colours could not come back.
    if (m_refused)
        return;
    m_refused = true;
    m_unmarked = palette();
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Text, ColourPalette::kRed);
    setPalette(pal);
    // The connection exists only while the field is marked, and the first change of the text ends
    // it.
    connect(this, &QLineEdit::textChanged, this, &StyledLineEdit::clearRefusedMark, Qt::UniqueConnection);
}

// Restores the whole saved palette, so a palette set while the field is marked is lost here.
void StyledLineEdit::clearRefusedMark()
{
    disconnect(this, &QLineEdit::textChanged, this, &StyledLineEdit::clearRefusedMark);
    if (!m_refused)
        return;
    m_refused = false;
    setPalette(m_unmarked);
}

StyledTextEdit::StyledTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setStyle(textEditStyle());
    setFont(regularFont());
    // Texts here are kept on the switcher as plain bytes: pasted markup stays literal text.
    setAcceptRichText(false);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Base, withAlphaF(ColourPalette::kBlack, 0.2));
    pal.setColor(QPalette::Disabled, QPalette::Base, withAlphaF(ColourPalette::kBlack, 0.1));
    pal.setColor(QPalette::All, QPalette::Text, ColourPalette::kBonesGrey);
    pal.setColor(QPalette::Disabled, QPalette::Text, ColourPalette::kRaincloudGrey);
    pal.setColor(QPalette::All, QPalette::HighlightedText, ColourPalette::kBonesGrey);
    pal.setColor(QPalette::Disabled, QPalette::HighlightedText, ColourPalette::kRaincloudGrey);
    pal.setColor(QPalette::All, QPalette::Highlight, ColourPalette::kGrey3);
    pal.setColor(QPalette::Disabled, QPalette::Highlight, withAlphaF(ColourPalette::kBlack, 0.1));
    setPalette(pal);
    connect(this, &QTextEdit::textChanged, this, &StyledTextEdit::onTextChanged);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);
}

void StyledTextEdit::setMaxByteSize(int bytes) { m_validator.setMaxByteSize(bytes); }

// QTextEdit has no validator, so the limit is applied after the change. The validator shortens the
// copy and may move the position; its return value is not used, and comparing with the text before
// shows whether anything was cut.
void StyledTextEdit::onTextChanged()
{
    int position = textCursor().position();
    const QString before = toPlainText();
    QString text = before;
    m_validator.validate(text, position);
    if (text == before)
        return; // nothing cut: keep the undo history and the cursor as they are
    {
        // setPlainText would emit textChanged and enter this slot again. The slot is connected in
        // the constructor and so runs before later connections: their receivers already read the
        // shortened text.
        const QSignalBlocker blocker(this);
        setPlainText(text);
    }
    QTextCursor cursor = textCursor();
    // setPlainText puts the cursor at the start, so it is placed again, held within the new text:
    // position 12 in a text cut to 10 characters becomes 10.
    cursor.setPosition(qBound(0, position, text.size()));
    setTextCursor(cursor);
}

// ---- spin boxes ---------------------------------------------------------------------------------

namespace {

// Set up once for both box kinds, which share no styled base class. With ClickFocus neither the
// tab key nor the wheel gives the box the focus.
template <class SpinBox>
void styleSpinBox(SpinBox* spin, QStyle* style)
{
    spin->setStyle(style);
    spin->setContextMenuPolicy(Qt::NoContextMenu);
    spin->setAttribute(Qt::WA_MacShowFocusRect, false);
    spin->setFont(regularFont());
    spin->setFrame(false);
    spin->setFocusPolicy(Qt::ClickFocus);
}

} // namespace

StyledSpinBox::StyledSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    styleSpinBox(this, spinBoxStyle());
    auto* edit = new StyledLineEdit(this);
    edit->setAlignment(Qt::AlignCenter);
    edit->setValidator(nullptr); // the spin box's own validator then checks every keystroke
    // setLineEdit installs the spin box's own validator only on an edit that has none, so the
    // edit's byte-limit validator has to be removed before this call.
    setLineEdit(edit);
    setPalette(edit->palette());
}

namespace {

// The number of a spin box text without its prefix and suffix.
QString numberPart(QString text, const QString& prefix, const QString& suffix)
{
    // Each is removed only when present, since the user may have typed over it: with the suffix
    // "%", both "50%" and "50" give "50".
    if (!prefix.isEmpty() && text.startsWith(prefix))
        text.remove(0, prefix.size());
    if (!suffix.isEmpty() && text.endsWith(suffix))
        text.chop(suffix.size());
    return text.trimmed();
}

// How a box of the range takes a typed number: see NumberText::checkTyped. Numbers grouped the
// locale's way are taken where the range reaches a thousand on the number's side.
QValidator::State checkNumber(const QString& number, int decimals, double minimum, double maximum)
{
    // The sign picks which end of the range counts. In a range of -100 to 5000 a positive number
    // may be grouped, but one starting with a minus may not.
    const bool grouped = number.trimmed().startsWith(QLatin1Char('-')) ? minimum <= -1000 : maximum >= 1000;
    return NumberText::checkTyped(number, decimals, grouped);
}

// A typed text whose number the box takes: Acceptable within the range, Intermediate past it
// (the end of the edit clamps it).
template <class Box> QValidator::State validateNumber(const Box* box, const QString& text, int decimals)
{
    const QString number = numberPart(text, box->prefix(), box->suffix());
    const QValidator::State shape = checkNumber(number, decimals, box->minimum(), box->maximum());
    // Invalid makes the line edit refuse the keystroke; Intermediate lets the text stand while it
    // is typed.
    if (shape != QValidator::Acceptable)
        return shape;
    bool ok = false;
    const double v = NumberText::read(number, &ok);
    // In 0-100, "50" is Acceptable and "150" Intermediate. The range never gives Invalid, so a
    // number past it can still be typed and is clamped by fixup.
    return ok && v >= box->minimum() && v <= box->maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

// The typed number clamped to the box's range, or no value when the box refuses the text (it
// holds no number, or one the box cannot take as typed).
template <class Box> bool clampedNumber(const Box* box, const QString& text, int decimals, double* value)
{
    const QString number = numberPart(text, box->prefix(), box->suffix());
    const QValidator::State shape = checkNumber(number, decimals, box->minimum(), box->maximum());
    // Unlike in validateNumber, an Intermediate shape goes on from here, because a number with an
    // exponent can still be written out. *value is written only when the result is true.
    if (shape == QValidator::Invalid || NumberText::holdsNoNumber(number))
        return false;
    bool ok = false;
    const double v = NumberText::read(number, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    // "3," in a whole-number box stays refused; "1e3" and "150" are written out within the range.
    if (shape == QValidator::Intermediate && !number.contains(QLatin1Char('e')) && !number.contains(QLatin1Char('E')))
        return false;
    *value = qBound(double(box->minimum()), v, double(box->maximum()));
    return true;
}

// A Return on a text that would not be taken and holds a number leaves it as typed, uncommitted
// and marked as refused: the box never shows a typed number and then puts its old value back.
template <class Box> bool keepsRefusedText(Box* box, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // A text without a number is not held back: the normal Return handling then shows the box's
    // value again.
    if (styledSpinBoxTakesText(box) || NumberText::holdsNoNumber(numberPart(box->text(), box->prefix(), box->suffix())))
        return false;
    markRefusedText(box);
    // An accepted Return does not travel on to the parent.
    event->accept();
    return true;
}

} // namespace

bool textAfterKey(const QLineEdit* edit, const QKeyEvent* event, QString* text, int* cursor)
{
    // The paste shortcut carries no printable text of its own, so the clipboard is read.
    // Backspace, Return and the arrows fail the test below, and then *text and *cursor stay
    // untouched.
    const QString typed = event->matches(QKeySequence::Paste) ? QGuiApplication::clipboard()->text() : event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    // The typed text replaces the selection: in "150" with the "5" selected, start is 1 and end is
    // 2, so typing "2" makes "120" with the cursor at 2.
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int end = edit->hasSelectedText() ? start + edit->selectedText().size() : start;
    *text = edit->text().left(start) + typed + edit->text().mid(end);
    *cursor = start + typed.size();
    return true;
}

// Rehearses a commit on a copy, so the box itself does not change. In a whole-number box of 0-100,
// "150" fails validate, fixup makes it "100" and that passes: true. "3," comes back from fixup
// unchanged: false.
bool styledSpinBoxTakesText(const QAbstractSpinBox* box)
{
    QString text = box->text();
    int pos = text.size();
    if (box->validate(text, pos) == QValidator::Acceptable)
        return true;
    const QString typed = text;
    box->fixup(text);
    return text != typed && box->validate(text, pos) == QValidator::Acceptable;
}

// lineEdit() is protected in QAbstractSpinBox, so the edit is found as a child. A box whose edit
// is not a StyledLineEdit is left unmarked.
void markRefusedText(QAbstractSpinBox* box)
{
    if (auto* edit = qobject_cast<StyledLineEdit*>(box->findChild<QLineEdit*>()))
        edit->markRefused();
}

// Only judges: neither the text nor the cursor position is altered.
QValidator::State StyledSpinBox::validate(QString& text, int&) const { return validateNumber(this, text, decimals()); }

// The refusal has to be checked first, since the base class would commit on Return and replace the
// typed text.
void StyledSpinBox::keyPressEvent(QKeyEvent* event)
{
    if (!keepsRefusedText(this, event))
        QDoubleSpinBox::keyPressEvent(event);
}

void StyledSpinBox::fixup(QString& text) const
{
    // QDoubleSpinBox's fix-up drops the locale's group separator, which would make "3,5" 35: a
    // text the box refuses stays as typed, and a number past the range becomes its nearest end.
    double v = 0;
    // In 0-100 with the suffix "%", "150" becomes "100%". Going through textFromValue gives the
    // box's own number format, as for any value it shows.
    if (clampedNumber(this, text, decimals(), &v))
        text = prefix() + textFromValue(v) + suffix();
}

// Uses the same reader as validate, so the value taken is the one that was checked; the base class
// is asked only when that reader fails.
double StyledSpinBox::valueFromText(const QString& text) const
{
    bool ok = false;
    const double v = NumberText::read(numberPart(text, prefix(), suffix()), &ok);
    return ok ? v : QDoubleSpinBox::valueFromText(text);
}

StyledIntegerSpinBox::StyledIntegerSpinBox(QWidget* parent) : QSpinBox(parent)
{
    styleSpinBox(this, integerSpinBoxStyle());
    auto* edit = new StyledLineEdit(this);
    edit->setAlignment(Qt::AlignCenter);
    edit->setValidator(nullptr); // the spin box's own validator then checks every keystroke
    setLineEdit(edit);
    setPalette(edit->palette());
    // The signal comes while the base class handles the key, so keyPressEvent can read the flag as
    // soon as that call returns.
    connect(edit, &QLineEdit::inputRejected, this, [this] { m_inputRejected = true; });
}

// Replaces the check made on each keystroke; validate and fixup still decide at commit. The edit
// does not take ownership, so the validator must outlive its use here.
void StyledIntegerSpinBox::setValidator(const QValidator* validator) { lineEdit()->setValidator(validator); }

QValidator::State StyledIntegerSpinBox::validate(QString& text, int&) const
{
    // "3," is kept as typed and refused when committed, a digit after it is refused: never 35.
    return validateNumber(this, text, 0);
}

void StyledIntegerSpinBox::keyPressEvent(QKeyEvent* event)
{
    if (keepsRefusedText(this, event))
        return;
    // The text the key would make, for a key the line edit's validator refuses.
    QString made;
    int cursor = 0;
    // Worked out before the base class sees the key, while the text, selection and cursor are
    // still as they were.
    const bool types = textAfterKey(lineEdit(), event, &made, &cursor);
    // Cleared first, so a rejection from an earlier input is not counted against this key.
    m_inputRejected = false;
    QSpinBox::keyPressEvent(event);
    // takeRefusedNumber uses the edit's validator unchecked, so this test must stay in front of
    // it.
    if (m_inputRejected && types && lineEdit()->validator())
        takeRefusedNumber(made);
}

void StyledIntegerSpinBox::takeRefusedNumber(const QString& typed)
{
    // Only digits: a sign, a mark or a letter stays refused as the validator says.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString number = numberPart(typed, prefix(), suffix());
    if (!digits.match(number).hasMatch())
        return;
    // A double holds digit runs too long for an int, and the clamp comes before the conversion. In
    // 0-99, "12" with a refused "7" makes 127, which becomes 99.
    const double v = number.toDouble();
    QString text = prefix() + textFromValue(int(qBound(double(minimum()), v, double(maximum())))) + suffix();
    int pos = text.size();
    QLineEdit* edit = lineEdit();
    // The replacement has to pass the validator as well. If it does not, the edit keeps the text
    // from before the key, now marked.
    if (edit->validator()->validate(text, pos) == QValidator::Invalid) {
        markRefusedText(this);
        return;
    }
    // Replacing the selection counts as an edit: unlike setText, it keeps the undo history and
    // leaves the field modified.
    edit->selectAll();
    edit->insert(text);
}

void StyledIntegerSpinBox::fixup(QString& text) const
{
    double v = 0;
    // The value is clamped before it is rounded, so it fits an int: "1e3" in 0-500 is written as
    // 500.
    if (clampedNumber(this, text, 0, &v))
        text = prefix() + textFromValue(int(std::lround(v))) + suffix();
}

int StyledIntegerSpinBox::valueFromText(const QString& text) const
{
    bool ok = false;
    const double v = NumberText::read(numberPart(text, prefix(), suffix()), &ok);
    // Infinity and NaN go to the base class, as lround has no usable result for them; a finite
    // number is clamped first, so the conversion cannot overflow.
    return ok && std::isfinite(v) ? int(std::lround(qBound(double(minimum()), v, double(maximum()))))
                                  : QSpinBox::valueFromText(text);
}

StyledSliderSpinBox::StyledSliderSpinBox(const QString& text, QWidget* parent)
    : QWidget(parent),
      m_label(new StyledLabel(text, this)),
      m_slider(new StyledSlider(Qt::Horizontal, this)),
      m_spinBox(new StyledSpinBox(this))
{
    m_slider->setRange(0, 100);
    m_slider->setFixedSize(100, 25);
    m_spinBox->setRange(0, 100);
    m_spinBox->setDecimals(0);
    m_spinBox->setFixedSize(50, 25);
    setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_label);
    layout->addWidget(m_slider);
    layout->addWidget(m_spinBox);
    // Slider and spin box are not connected to each other: either one only emits valueChanged, and
    // the other follows when the owner calls setValue.
    connect(m_slider, &QSlider::valueChanged, this, &StyledSliderSpinBox::onSliderValueChange);
    connect(m_spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &StyledSliderSpinBox::onSpinnerValueChanged);
    // Leaving the box or pressing Return emits valueChanged even when the number is the same, so
    // receivers must expect repeated values.
    connect(m_spinBox, &QAbstractSpinBox::editingFinished, this, &StyledSliderSpinBox::onSpinnerValueChanged);
}

void StyledSliderSpinBox::setSuffix(const QString& suffix) { m_spinBox->setSuffix(suffix); }
void StyledSliderSpinBox::setSliderWidth(int width) { m_slider->setFixedSize(width, 25); }
void StyledSliderSpinBox::setSpinnerWidth(int width) { m_spinBox->setFixedSize(width, 25); }
double StyledSliderSpinBox::value() const { return m_spinBox->value(); }

void StyledSliderSpinBox::setValue(double value)
{
    // While the handle is held, an incoming value does not move it from under the pointer; the
    // spin box is updated all the same.
    if (!m_slider->isSliderDown()) {
        const QSignalBlocker blocker(m_slider);
        // The slider takes whole numbers and the cast drops the fraction: 2.7 puts it at 2.
        // Signals are blocked for both parts, so a value set from outside does not come back as
        // valueChanged.
        m_slider->setValue(static_cast<int>(value));
    }
    const QSignalBlocker blocker(m_spinBox);
    m_spinBox->setValue(value);
}

void StyledSliderSpinBox::setRange(double low, double high)
{
    // A reversed range is ignored as a whole, and both parts keep their old one.
    if (low > high)
        return;
    m_spinBox->setRange(low, high);
    // The ends are cut toward zero: -0.5 to 10.9 gives the slider 0 to 10. Signals are not blocked
    // here, so a current value outside the new range is moved into it and reported through
    // valueChanged.
    m_slider->setRange(static_cast<int>(low), static_cast<int>(high));
}

void StyledSliderSpinBox::setSingleStep(double step)
{
    m_spinBox->setSingleStep(step);
    m_slider->setSingleStep(static_cast<int>(step));
}

void StyledSliderSpinBox::onSliderValueChange(int value) { emit valueChanged(static_cast<double>(value)); }
void StyledSliderSpinBox::onSpinnerValueChanged() { emit valueChanged(m_spinBox->value()); }

// ---- list widget --------------------------------------------------------------------------------

StyledListWidget::StyledListWidget(QWidget* parent) : QListWidget(parent)
{
    setFont(regularFont());
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    // No Disabled colours follow, so a disabled list keeps these same colours.
    pal.setColor(QPalette::All, QPalette::Base, ColourPalette::kAsphaltGrey);
    pal.setColor(QPalette::All, QPalette::Text, ColourPalette::kBonesGrey);
    pal.setColor(QPalette::All, QPalette::HighlightedText, ColourPalette::kDawnOrange);
    pal.setColor(QPalette::All, QPalette::Highlight, ColourPalette::kBlack);
    setPalette(pal);
    // The background of a selected row is given here and as Highlight in the palette; change both
    // together.
    setStyleSheet(QString("QListWidget { border: 1px solid %1; }")
                      .arg(ColourPalette::toHtmlQString(ColourPalette::kBlack2)) +
                  " QListWidget::corner { border: none; }" +
                  " QListWidget::item::text { border: 0px; padding-left: 5;}" +
                  QString(" QListWidget::item:selected { background-color: %1; }")
                      .arg(ColourPalette::toHtmlQString(ColourPalette::kBlack)) +
                  " QListWidget::item:hover { border: none; }" +
                  " QListView::item { min-height: 22; max-height: 22;}");
    setContextMenuPolicy(Qt::NoContextMenu);
}
