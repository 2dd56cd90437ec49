/*
 * Collects a macro's name and notes in one dialog and the length of a recorded pause in the other.
 * The edit dialog only holds text: the caller fills it through its setters, runs it and reads the
 * fields back after it is accepted. The pause dialog reports by signal instead, sending either a
 * total in frames or a user wait. It asks its rate source afresh when shown and when accepted, so
 * the source should be set before the dialog is opened.
 */
#include "MacroDialogs.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegExp>
#include <QRegExpValidator>
#include <QTextCursor>
#include <QVBoxLayout>

// --- MacroEditDialogTextEdit -----------------------------------------------------------------

void MacroEditDialogTextEdit::focusInEvent(QFocusEvent* event)
{
    StyledTextEdit::focusInEvent(event);
    // Arriving by keyboard selects the whole text, ready to be typed over; a mouse click leaves
    // the cursor where it was placed.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        selectAll();
}

void MacroEditDialogTextEdit::focusOutEvent(QFocusEvent* event)
{
    StyledTextEdit::focusOutEvent(event);
    // textCursor() returns a copy, so it must be set back to take effect. The position is kept and
    // only the highlight goes, which would otherwise remain visible while another field has the
    // focus.
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
}

// --- MacroEditDialog -------------------------------------------------------------------------

MacroEditDialog::MacroEditDialog(QWidget* parent)
    : SwitcherDialog(parent), m_noteContainer(new QWidget(this)), m_noteLabel(nullptr), m_name(new StyledLineEdit(this)),
      m_notes(new MacroEditDialogTextEdit(this)), m_accept(nullptr)
{
    // The title bar's height is added here and again as the layout's top margin, so the 210 pixels
    // below it are free for content.
    setFixedSize(470, getTitleBarHeight() + 210);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(30, getTitleBarHeight(), 30, 47);
    box->setSpacing(0);
    box->addSpacing(15);

    auto* noteBox = new QVBoxLayout(m_noteContainer);
    noteBox->setContentsMargins(0, 0, 0, 10);
    noteBox->setSpacing(0);
    m_noteLabel = new StyledLabel(
        tr("Note: By clicking \"record\", this will overwrite the existing macro.", "macro edit dialog"), m_noteContainer);
    m_noteLabel->setAlignment(Qt::AlignCenter);
    m_noteLabel->setFixedHeight(25);
    noteBox->addWidget(m_noteLabel);
    box->addWidget(m_noteContainer);

    auto* form = new QGridLayout;
    form->setSpacing(10);
    form->setContentsMargins(0, 0, 0, 0);
    form->setRowMinimumHeight(0, 25);
    form->setRowMinimumHeight(1, 25);
    form->setRowStretch(2, 1);
    form->setColumnMinimumWidth(0, 50);
    form->setColumnStretch(1, 1);
    auto* nameLabel = new StyledLabel(tr("Name:", "edit macro dialog"), this);
    nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->addWidget(nameLabel, 0, 0);
    m_name->setMaxByteSize(kMaxNameBytes);
    form->addWidget(m_name, 0, 1);
    auto* notesLabel = new StyledLabel(tr("Notes:", "edit macro dialog"), this);
    notesLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->addWidget(notesLabel, 1, 0);
    m_notes->setAcceptRichText(false);
    m_notes->setMaxByteSize(kMaxNotesBytes);
    // Tab moves on to the next control instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    // The notes span rows 1 and 2, and only row 2 stretches. The field takes the spare height
    // while its label stays level with the first line.
    form->addWidget(m_notes, 1, 1, 2, 1);
    box->addLayout(form);
    box->addSpacing(20);

    StyledPushButton* cancel = addButton(tr("Cancel", "macro edit dialog cancel button"), 0);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // Created without text because setRecording supplies it. The button must therefore exist
    // before that call at the end of the constructor.
    m_accept = addButton(QString(), 1);
    m_accept->setDefault(true);
    connect(m_accept, &QAbstractButton::clicked, this, &QDialog::accept);
    setRecording(false);
}

// Changes the wording only. The overwrite note is separate and has to be set with
// showOverwriteMessage.
void MacroEditDialog::setRecording(bool recording)
{
    setWindowTitle(recording ? tr("Create Macro", "macro edit dialog title") : tr("Edit Macro", "macro edit dialog title"));
    m_accept->setText(recording ? tr("Record", "macro edit dialog accept button")
                                : tr("Save", "macro edit dialog accept button"));
}

QString MacroEditDialog::getName() const { return m_name->text(); }

void MacroEditDialog::setName(const QString& name) { m_name->setText(name); }

QString MacroEditDialog::getDescription() const { return m_notes->toPlainText(); }

void MacroEditDialog::setDescription(const QString& notes) { m_notes->setPlainText(notes); }

void MacroEditDialog::showOverwriteMessage(bool show)
{
    // Hiding the container also removes its 10 pixel bottom margin from the layout; the fixed-size
    // dialog gives the freed height to the form.
    m_noteContainer->setVisible(show);
    m_noteLabel->setVisible(show);
}

void MacroEditDialog::showEvent(QShowEvent* event)
{
    m_name->setFocus(Qt::OtherFocusReason);
    // Centres on the parent's top-level window rather than on the parent: with that window at x
    // 100 and 1000 wide, the 470 wide dialog goes to x 100 + 265 = 365. Without a parent the
    // position is left alone.
    if (QWidget* p = parentWidget()) {
        const QWidget* top = p->window();
        move(top->pos() + QPoint((top->width() - width()) / 2, (top->height() - height()) / 2));
    }
    activateWindow();
    SwitcherDialog::showEvent(event);
}

// --- MacroPauseDialog ------------------------------------------------------------------------

namespace {
// Shared by every pause dialog's spin boxes: at most two digits, no leading zero.
const QRegExpValidator* rateValidator()
{
    // Both digits are optional, so an empty field is accepted while typing. "7", "0" and "42"
    // match, but "05" does not: the 0 can only be the last digit, which leaves the 5 over.
    static const QRegExp* kRateRegExp = new QRegExp(QStringLiteral("[1-9]?[0-9]?"), Qt::CaseSensitive, QRegExp::RegExp);
    static const QRegExpValidator* kRateValidator = new QRegExpValidator(*kRateRegExp, nullptr);
    return kRateValidator;
}
} // namespace

MacroPauseDialog::MacroPauseDialog(QWidget* parent)
    : SwitcherDialog(parent), m_durationLabel(new StyledLabel(tr("Duration:", "macro pause dialog label"), this)),
      m_colonLabel(new StyledLabel(tr(":", "macro pause dialog label"), this)), m_seconds(new StyledIntegerSpinBox(this)),
      m_frames(new StyledIntegerSpinBox(this)), m_userWait(new StyledCheckBox(tr("User Wait", "macro pause dialog checkbox"), false, this)),
      m_addPause(new StyledPushButton(tr("Add Pause", "macro pause dialog button"), this))
{
    setFixedSize(312, getTitleBarHeight() + 112);
    setWindowTitle(tr("Add Pause", "macro pause dialog title"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, getTitleBarHeight(), 0, 0);
    box->setSpacing(0);
    box->addSpacing(15);

    auto* entry = new QHBoxLayout;
    entry->setContentsMargins(20, 0, 20, 0);
    entry->setSpacing(5);
    entry->addStretch();
    entry->addWidget(m_durationLabel);
    entry->addWidget(m_seconds);
    entry->addWidget(m_colonLabel);
    entry->addWidget(m_frames);
    entry->addStretch();
    entry->addWidget(m_userWait);
    entry->addStretch();
    for (QWidget* w : {static_cast<QWidget*>(m_durationLabel), static_cast<QWidget*>(m_seconds),
                       static_cast<QWidget*>(m_colonLabel), static_cast<QWidget*>(m_frames),
                       static_cast<QWidget*>(m_userWait)})
        w->setFixedHeight(25);
    for (StyledIntegerSpinBox* spin : {m_seconds, m_frames}) {
        spin->setFixedWidth(48);
        // A first range for both boxes; showEvent narrows the frames box to the current rate.
        spin->setRange(0, 99);
        spin->setValidator(rateValidator());
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &MacroPauseDialog::updateAddPauseButtonState);
    }
    connect(m_userWait, &QAbstractButton::toggled, this, &MacroPauseDialog::userWaitToggled);
    box->addLayout(entry);
    box->addSpacing(15);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(25);
    buttons->addStretch();
    auto* cancel = new StyledPushButton(tr("Cancel", "macro pause dialog button"), this);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_addPause->setDefault(true);
    connect(m_addPause, &QAbstractButton::clicked, this, &MacroPauseDialog::accept);
    buttons->addWidget(m_addPause);
    buttons->addStretch();
    box->addLayout(buttons);
    box->addStretch();
    // Both boxes start at 0 with User Wait off, so Add Pause starts disabled.
    updateAddPauseButtonState();
}

// A missing source, or one that returns zero or less, counts as 25, so the result is always
// positive.
int MacroPauseDialog::frameRate() const
{
    const int rate = m_frameRate ? m_frameRate() : -1;
    return rate > 0 ? rate : 25;
}

// Requires a user wait or a duration above zero, so the button cannot confirm an empty pause.
void MacroPauseDialog::updateAddPauseButtonState()
{
    m_addPause->setEnabled(m_userWait->isChecked() || m_seconds->value() > 0 || m_frames->value() > 0);
}

// The boxes are disabled but keep their values, so clearing User Wait brings the earlier duration
// back into use.
void MacroPauseDialog::userWaitToggled(bool checked)
{
    for (QWidget* w : {static_cast<QWidget*>(m_durationLabel), static_cast<QWidget*>(m_seconds),
                       static_cast<QWidget*>(m_colonLabel), static_cast<QWidget*>(m_frames)})
        w->setEnabled(!checked);
    updateAddPauseButtonState();
}

void MacroPauseDialog::showEvent(QShowEvent* event)
{
    // The rate may have changed since the last showing. A larger value left in the box is clamped:
    // 40 entered at a rate of 50 becomes 25 at a rate of 25, and the resulting valueChanged
    // updates the button.
    m_frames->setRange(0, frameRate());
    if (QWidget* p = parentWidget()) {
        const QPoint centre = p->mapToGlobal(QPoint((p->width() - 1) / 2, (p->height() - 1) / 2));
        move(centre - QPoint((width() - 1) / 2, (height() - 1) / 2));
    }
    SwitcherDialog::showEvent(event);
    // Focus goes to the dialog itself, so neither spin box is being edited when it opens.
    setFocus(Qt::OtherFocusReason);
}

// Ends the dialog first and then emits exactly one of the two signals. At 25 frames a second, 2
// seconds and 10 frames give 2 * 25 + 10 = 60. With User Wait checked the duration is ignored.
void MacroPauseDialog::accept()
{
    SwitcherDialog::accept();
    if (m_userWait->isChecked())
        emit userWaitConfirmed();
    else
        emit pauseConfirmed(m_seconds->value() * frameRate() + m_frames->value());
}
