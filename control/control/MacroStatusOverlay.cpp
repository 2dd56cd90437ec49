/*
 * Frames the pages while a macro runs or records, and lets the operator add pauses to a recording.
 * Status changes from the macro control set two flags; showFrame turns them into visibility and
 * paintEvent into a colour. While recording, a header with a button appears, whose click runs the
 * pause dialog, and the dialog's signals come back to the overlay to be recorded.
 * MacroCommandPanel and MessageLabel are independent widgets that paint themselves from their own
 * state.
 */
#include "MacroStatusOverlay.h"

#include "ColourPalette.h"
#include "MacroDialogs.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QFontMetrics>
#include <QPainter>

// --- header and its button -------------------------------------------------------------------

MacroStatusOverlayHeaderButton::MacroStatusOverlayHeaderButton(QWidget* parent) : QAbstractButton(parent)
{
    // The font must be set before the width is measured with it. The 12 extra pixels leave 6 on
    // either side of the text.
    setFont(SwitcherFont(10, 2, false));
    setText(tr("ADD PAUSE", "macro pause button"));
    setFixedHeight(20);
    setFixedWidth(QFontMetrics(font()).horizontalAdvance(text()) + 12);
}

void MacroStatusOverlayHeaderButton::enterEvent(QEvent*)
{
    m_hover = true;
    update();
}

void MacroStatusOverlayHeaderButton::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

void MacroStatusOverlayHeaderButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_hover ? ColourPalette::kVampireRed : ColourPalette::kDraculaRed);
    p.drawRoundedRect(rect(), 4, 4);
    p.setPen(ColourPalette::kWhite);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

MacroStatusOverlayHeader::MacroStatusOverlayHeader(QWidget* parent)
    : QWidget(parent), m_button(new MacroStatusOverlayHeaderButton(this))
{
    setFixedHeight(23);
    m_button->move(10, 2);
    setFixedWidth(m_button->width() + 20);
    connect(m_button, &QAbstractButton::clicked, this, &MacroStatusOverlayHeader::pauseButtonClicked);
}

void MacroStatusOverlayHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ColourPalette::kAmapolaRed);
    // Only the top corners end up round: the rounded shape covers rows 0 to 7, and the plain
    // rectangle from row 4 down squares off its lower corners.
    p.drawRoundedRect(QRect(QPoint(0, 0), QPoint(width() - 1, 7)), 4, 4);
    p.drawRect(QRect(QPoint(0, 4), QPoint(width() - 1, height() - 1)));
}

// --- MacroStatusOverlay ----------------------------------------------------------------------

MacroStatusOverlay::MacroStatusOverlay(QWidget* parent)
    : QWidget(parent), m_header(new MacroStatusOverlayHeader(parent)), m_pauseDialog(new MacroPauseDialog(parent))
{
    // Mouse events pass through to the pages below. The attribute covers child widgets too, so the
    // header is made a child of the parent instead; inside the overlay its button could not be
    // clicked.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_header->hide();
    connect(m_header, &MacroStatusOverlayHeader::pauseButtonClicked, m_pauseDialog, &QDialog::exec);
    connect(m_pauseDialog, &MacroPauseDialog::pauseConfirmed, this, &MacroStatusOverlay::addPause);
    connect(m_pauseDialog, &MacroPauseDialog::userWaitConfirmed, this, &MacroStatusOverlay::addUserWait);
    // Shown only while it draws a frame: a visible overlay over the pages made every repaint in
    // them go through every widget from the window down, and brought it a paint event of its own.
    hide();
}

// Call after changing either flag, since visibility is worked out from both.
void MacroStatusOverlay::showFrame()
{
    setVisible(m_running || m_recording);
    update();
}

MacroStatusOverlay::~MacroStatusOverlay()
{
    // The header belongs to the parent, so it would not go with the overlay. Deleting it also
    // removes it from the parent's children.
    delete m_header;
    m_wrapper.reset();
    m_control.reset();
}

void MacroStatusOverlay::setFrameRateSource(std::function<int()> source)
{
    m_pauseDialog->setFrameRateSource(std::move(source));
}

// Clears the old state before the new control is queried, so a null switcher or a failed query
// leaves the overlay hidden. An open pause dialog is rejected, as confirming it later would record
// into the new switcher's macro.
void MacroStatusOverlay::setSwitcher(IVynSwitcher* switcher)
{
    m_running = false;
    m_recording = false;
    m_header->hide();
    if (m_pauseDialog->isVisible())
        m_pauseDialog->reject();
    m_wrapper.reset();
    m_control.reset();
    showFrame();
    if (!switcher || !m_control.queryFrom(switcher, IID_IVynSwitcherMacroControl))
        return;
    m_wrapper.reset(new APIMacroControlCallback(m_control.get()));
    connect(m_wrapper.data(), &APIMacroControlCallback::runStatusChanged, this, &MacroStatusOverlay::runStatusChanged);
    connect(m_wrapper.data(), &APIMacroControlCallback::recordStatusChanged, this,
            &MacroStatusOverlay::recordStatusChanged);
    // Flushed last, once the slots are connected, so the states it delivers reach the overlay.
    m_wrapper->flush();
}

void MacroStatusOverlay::runStatusChanged(VynSwitcherMacroRunStatus status, bool, uint32_t)
{
    m_running = status != 0;
    showFrame();
}

void MacroStatusOverlay::recordStatusChanged(VynSwitcherMacroRecordStatus status, uint32_t)
{
    m_recording = status != 0;
    m_header->setVisible(m_recording);
    if (m_recording) {
        // Qt holds back move and resize events for a hidden widget, so the header may not have
        // followed the overlay and is placed here.
        placeHeader();
        m_header->raise();
    } else if (m_pauseDialog->isVisible()) {
        // The recording ended while the dialog was open, so there is no longer a macro for the
        // pause to go into.
        m_pauseDialog->reject();
    }
    showFrame();
}

void MacroStatusOverlay::addPause(int frames)
{
    // Checked before the cast, which would turn a negative count into a huge pause.
    if (m_control && frames > 0)
        m_control->RecordPause(uint32_t(frames));
}

void MacroStatusOverlay::addUserWait()
{
    if (m_control)
        m_control->RecordUserWait();
}

// Uses the parent's coordinates, which overlay and header share. With the overlay at (0, 40) and
// 1000 wide, a header 100 wide goes to (450, 40).
void MacroStatusOverlay::placeHeader() { m_header->move(x() + (width() - m_header->width()) / 2, y()); }

void MacroStatusOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeHeader();
}

void MacroStatusOverlay::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeHeader();
}

void MacroStatusOverlay::paintEvent(QPaintEvent*)
{
    if (!m_recording && !m_running)
        return;
    SwitcherPainter p(this);
    QPen pen(m_recording ? ColourPalette::kAmapolaRed : ColourPalette::kDawnOrange);
    pen.setWidth(2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The two pixel pen straddles the rectangle's edge, so the inset of 1 keeps the line inside
    // the widget. The top edge at 24 covers rows 23 and 24, directly below the header's 23 rows.
    p.drawRect(QRect(QPoint(1, 24), QPoint(width() - 2, height() - 2)));
}

// --- MacroCommandPanel -----------------------------------------------------------------------

void MacroCommandPanel::setText(const QString& text)
{
    m_text = text;
    update();
}

void MacroCommandPanel::setTextRect(const QRect& rect)
{
    m_textRect = rect;
    update();
}

void MacroCommandPanel::setBorderFade(double fade)
{
    // Limited to 0 to 1 because it is used as an opacity. At 0 the panel is solid and the text
    // invisible, at 1 the reverse; at 0.25 the text has 0.25 and the panel 0.75.
    m_borderFade = fade < 0 ? 0 : fade > 1 ? 1 : fade;
    update();
}

void MacroCommandPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.fillRect(rect(), ColourPalette::kAsphaltGrey);
    if (!m_text.isEmpty() && m_textRect.isValid()) {
        QColor text = ColourPalette::kSmokeGrey;
        text.setAlphaF(m_borderFade);
        p.setPen(text);
        p.setFont(font());
        p.drawText(m_textRect, Qt::AlignCenter,
                   QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, m_textRect.width()));
    }
    QColor outline = ColourPalette::kNightSkyGrey;
    QColor fill = ColourPalette::kWhaleGrey;
    outline.setAlphaF(1 - m_borderFade);
    fill.setAlphaF(1 - m_borderFade);
    // Ends this painter before the next one starts, as two cannot be active on one widget.
    p.end();
    SwitcherPainter sp(this);
    sp.setPen(outline);
    sp.setBrush(fill);
    sp.drawRoundedRectHQ(rect(), 5, 5);
}

// --- MessageLabel ----------------------------------------------------------------------------

void MessageLabel::paintEvent(QPaintEvent* event)
{
    QFont f = font();
    const QStringList lines = text().split(QLatin1Char('\n'));
    // Shrinks the font a point at a time until the widest line is narrower than the label. Size 7
    // is the last one tried: if it is still too wide, 6 is used unmeasured. A font set in pixels
    // reports a point size of -1 and is left alone.
    while (f.pointSize() >= 7) {
        const QFontMetrics metrics(f);
        int widest = 0;
        for (const QString& line : lines)
            widest = qMax(widest, metrics.boundingRect(line).width());
        if (width() > widest)
            break;
        f.setPointSize(f.pointSize() - 1);
    }
    // Changing the font asks for another repaint, so it is set only when the size really changed.
    if (f != font())
        setFont(f);
    StyledLabel::paintEvent(event);
}
