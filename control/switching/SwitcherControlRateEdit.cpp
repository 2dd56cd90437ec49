/*
 * A small field shows a frame count as text at the registered frame rate and turns typed text back
 * into frames. Values flow in through setFrames, which emits nothing, and out through
 * framesChanged, which leaves the stored count alone. A typed entry therefore stays on display
 * only once the owner hands the new count back through setRate.
 */
#include "SwitcherControlRateEdit.h"

#include "ColourPalette.h"
#include "SwitcherControlButton.h"
#include "SwitcherFont.h"
#include "SwitcherFrameRate.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// A QPointer, so a registered rate that is destroyed reads as null and frameRate falls back to the
// unknown one.
QPointer<SwitcherFrameRate>& registeredFrameRate()
{
    static QPointer<SwitcherFrameRate> rate;
    return rate;
}

QRegularExpressionValidator* rateValidator()
{
    // One validator serves all the edits; a line edit does not own its validator, so none of them
    // deletes it.
    static auto* validator = new QRegularExpressionValidator(QRegularExpression(SwitcherFrameRate::typedRatePattern()));
    return validator;
}

} // namespace

SwitcherFrameRate* SwitcherControlRateEditLineEdit::frameRate()
{
    if (SwitcherFrameRate* rate = registeredFrameRate())
        return rate;
    // Never bound: its rate stays unknown. Kept until the program exits.
    static auto* unknown = new SwitcherFrameRate;
    return unknown;
}

// Call this before creating edits: each one connects to the rate object in force when it is
// constructed.
void SwitcherControlRateEditLineEdit::setFrameRate(SwitcherFrameRate* rate) { registeredFrameRate() = rate; }

SwitcherControlRateEditLineEdit::SwitcherControlRateEditLineEdit(QWidget* parent) : StyledLineEdit(parent)
{
    setFixedSize(48, 29);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::ClickFocus);
    setValidator(rateValidator());
    connect(frameRate(), &SwitcherFrameRate::frameRateChanged, this, &SwitcherControlRateEditLineEdit::onFrameRateChanged);
    connect(this, &QLineEdit::editingFinished, this, &SwitcherControlRateEditLineEdit::onTextChanged);
}

void SwitcherControlRateEditLineEdit::setFrames(int frames)
{
    // Stored even while the rate is unknown, so onFrameRateChanged can show the count once a rate
    // arrives.
    m_frames = frames;
    QString text;
    // Without a known rate there is nothing to divide by: the field stays blank.
    if (frameRate()->getFrameRate() > 0)
        frameRate()->rateToString(frames, text);
    showReportedText(text);
}

void SwitcherControlRateEditLineEdit::userSetFrames(int frames) { emit framesChanged(frames); }

void SwitcherControlRateEditLineEdit::onTextChanged()
{
    // Only an entry the operator edited is sent: a focus loss after Return, or a click through
    // the field, would otherwise send the shown (old) value back.
    if (!isModified())
        return;
    // Must come before setFrames, which replaces the field's text with the stored count. Typing a
    // new rate over 25 frames brings the text for 25 back, then sends the new count.
    const QString typed = takeTypedText();
    setFrames(m_frames);
    // Typed while the rate is unknown, or without a digit: nothing is sent.
    if (frameRate()->getFrameRate() <= 0 || !typed.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        return;
    emit framesChanged(frameRate()->stringToRate(typed));
}

void SwitcherControlRateEditLineEdit::onFrameRateChanged() { setFrames(m_frames); }

void SwitcherControlRateEditLineEdit::keyPressEvent(QKeyEvent* event)
{
    StyledLineEdit::keyPressEvent(event);
    // QLineEdit leaves Return unaccepted, so it would go on to the parent widgets. The base call
    // comes first because it finishes the edit and may itself ignore the event.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

SwitcherControlRateEdit::SwitcherControlRateEdit(QWidget* parent) : QWidget(parent)
{
    setFixedSize(52, 52);
    m_caption = new SwitcherControlLabel(tr("Rate", "rate edit"), this, ColourPalette::kFoggyGrey);
    // Replaces the fixed height of 34 set by the label's constructor.
    m_caption->setFixedSize(52, 17);
    m_caption->move(0, 0);
    m_caption->setAlignment(Qt::AlignCenter);

    m_edit = new SwitcherControlRateEditLineEdit(this);
    // Centres the 48-pixel field in 52, 2 on each side; from 21 its height of 29 ends at 50,
    // leaving 2 below.
    m_edit->move(2, 21);
    m_edit->setFont(SwitcherFont(7, 1, false));
    QPalette palette = m_edit->palette();
    // All three groups are set so the colours stay the same when the window loses focus or the
    // field is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, ColourPalette::kDawnOrange);
        palette.setColor(group, QPalette::Base, ColourPalette::kBlack2);
        palette.setColor(group, QPalette::Highlight, ColourPalette::kGrey3);
        palette.setColor(group, QPalette::HighlightedText, ColourPalette::kDawnOrange);
    }
    m_edit->setPalette(palette);
    connect(m_edit, &SwitcherControlRateEditLineEdit::framesChanged, this, &SwitcherControlRateEdit::rateChanged);
}

// Gives the last count set, not text still being typed.
int SwitcherControlRateEdit::rate() const { return m_edit->frames(); }

void SwitcherControlRateEdit::setRate(int frames) { m_edit->setFrames(frames); }
