/*
 * Runs one settings row for a switcher input: its connector type, long name and short name.
 * Reports from the switcher come in through an APIInputCallback and end in the update methods,
 * while the user's edits end in widgetContentsChanged. The m_reported values tell the two apart: a
 * field that differs from its reported value holds an unsent edit, and a report does not overwrite
 * it. Beside that, each name field keeps notes on text it left out: judge adds them after an
 * attempted insertion and followEdit drops them once an edit has mended the field.
 * applyLocalChanges sends the row.
 */
#include "SettingsInputWidget.h"

#include "StyledWidgets.h"
#include "SwitcherComboBox.h"
#include "Validators.h"
#include "VynCommonQt.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherVideoAPI.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>

namespace {

using Attempt = SettingsInputWidget::Attempt;

// A name field that hands its row every insertion the operator tries, with what the field held,
// once the field has taken, cut or refused it: typed text and an input method's commit, a paste
// by keys or by the middle button, and a drop from elsewhere. (The styled fields have no
// context menu.)
class NameEdit : public StyledLineEdit {
public:
    explicit NameEdit(QWidget* parent) : StyledLineEdit(parent)
    {
        connect(this, &QLineEdit::inputRejected, this, [this] { m_refused = true; });
    }
    // Called by tryInsert after the field has dealt with the insertion; while it is empty, events
    // go straight to the field.
    std::function<void(const Attempt&)> attempted;
    // The validator shortened the text.
    void noteCut() { m_refused = true; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // A paste key carries no pasted text of its own, so the text is read from the clipboard
        // before the field handles the key.
        if (event == QKeySequence::Paste)
            tryInsert(Attempt::Pasted, clipboardText(QClipboard::Clipboard),
                      [&] { StyledLineEdit::keyPressEvent(event); });
        else if (insertsText(event))
            tryInsert(Attempt::Typed, event->text(), [&] { StyledLineEdit::keyPressEvent(event); });
        else
            StyledLineEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        int start = -1, end = -1;
        // An input method may replace text near the cursor, counted from the cursor. With the
        // cursor at 5, a replacement start of -2 and a length of 2, the range is 3 to 5. Without a
        // replacement both stay -1 and tryInsert works out the range; a composition that commits
        // nothing yet has an empty string and is not recorded.
        if (!hasSelectedText() && event->replacementLength() > 0) {
            start = qBound(0, cursorPosition() + event->replacementStart(), text().size());
            end = qBound(start, start + event->replacementLength(), text().size());
        }
        tryInsert(
            Attempt::Typed, event->commitString(), [&] { StyledLineEdit::inputMethodEvent(event); }, start, end);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Where the selection is pasted with the middle button, it goes in at the cursor.
        if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection())
            tryInsert(
                Attempt::Pasted, clipboardText(QClipboard::Selection),
                [&] { StyledLineEdit::mouseReleaseEvent(event); }, cursorPosition(), cursorPosition());
        else
            StyledLineEdit::mouseReleaseEvent(event);
    }
    void dropEvent(QDropEvent* event) override
    {
        // Text moved within the field is no insertion.
        if (event->source() == this || !event->mimeData()->hasText()) {
            StyledLineEdit::dropEvent(event);
            return;
        }
        // Worked out before the field handles the drop, which moves the cursor. The text goes in
        // at the drop point and replaces nothing, hence the empty range.
        const int at = cursorPositionAt(event->pos());
        tryInsert(
            Attempt::Dropped, event->mimeData()->text(), [&] { StyledLineEdit::dropEvent(event); }, at, at);
    }

private:
    static QString clipboardText(QClipboard::Mode mode) { return QGuiApplication::clipboard()->text(mode); }
    // As a line edit decides whether a key types its text.
    static bool insertsText(const QKeyEvent* event)
    {
        const QString t = event->text();
        if (t.isEmpty())
            return false;
        // Digits from the keypad type text like any others, so that modifier is ignored.
        const Qt::KeyboardModifiers m = event->modifiers() & ~Qt::KeypadModifier;
        // Only Ctrl alone and Ctrl with Shift are ruled out; Ctrl with Alt still counts as typing,
        // as some keyboards produce characters that way.
        if (m == Qt::ControlModifier || m == (Qt::ControlModifier | Qt::ShiftModifier))
            return false;
        const QChar c = t.at(0);
        // Only the first UTF-16 unit is looked at; a high surrogate there opens a character made
        // of two units.
        return c.isPrint() || c.category() == QChar::Other_Format || c.category() == QChar::Other_PrivateUse ||
               c.isHighSurrogate();
    }
    // Records the field as it is, lets handle run the field's own event code, then reports both. A
    // negative start means the insertion replaces the selection or, without one, goes in at the
    // cursor: in "abc" with "b" selected the range is 1 to 2.
    template <class Handle>
    void tryInsert(Attempt::Source source, const QString& inserted, Handle&& handle, int start = -1, int end = -1)
    {
        if (inserted.isEmpty() || isReadOnly() || !attempted) {
            handle();
            return;
        }
        Attempt a;
        a.source = source;
        a.before = text();
        a.inserted = inserted;
        if (start >= 0) {
            a.start = start;
            a.end = end;
        } else if (hasSelectedText()) {
            a.start = selectionStart();
            a.end = a.start + selectedText().size();
        } else {
            a.start = a.end = cursorPosition();
        }
        // Cleared before and after, so the flag tells only of what happened during this one handle
        // call.
        m_refused = false;
        handle();
        a.refused = m_refused;
        m_refused = false;
        attempted(a);
    }

    // Set by the field's inputRejected signal or by noteCut.
    bool m_refused = false;
};

// The long name: no control characters and no unpaired surrogates, then the byte limit; `cut`
// runs when the limit shortened the text.
class LongNameValidator : public MaxByteUnicodeValidator {
public:
    LongNameValidator(QObject* parent, std::function<void()> cut) : m_cut(std::move(cut))
    {
        setParent(parent);
        // The same limit stands in the NameBytes text of reasonText; change the two together.
        setMaxByteSize(20);
    }
    State validate(QString& text, int& position) const override
    {
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.category() == QChar::Other_Control)
                return Invalid;
            if (c.isHighSurrogate()) {
                if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                    return Invalid;
                // Steps over the low half of a valid pair, which the next round would otherwise
                // reject as unpaired.
                ++i;
            } else if (c.isLowSurrogate()) {
                return Invalid;
            }
        }
        // The base class can shorten the text in place, and the changed length is how that is
        // noticed.
        const int before = text.size();
        const State state = MaxByteUnicodeValidator::validate(text, position);
        if (text.size() != before && m_cut)
            m_cut();
        return state;
    }

private:
    std::function<void()> m_cut;
};

enum Reason { LabelCharacters, NameControlCharacters, NameBytes };

QString reasonText(int reason)
{
    switch (reason) {
    case LabelCharacters:
        return SettingsInputWidget::tr("a label holds up to 4 letters, digits, spaces or ASCII punctuation marks",
                                       "Settings dialog, Input Labels");
    case NameControlCharacters:
        return SettingsInputWidget::tr("a name cannot hold control characters", "Settings dialog, Input Labels");
    default:
        return SettingsInputWidget::tr("a name holds at most 20 bytes of text", "Settings dialog, Input Labels");
    }
}

// The bit is tested against the mask of available types and is also the combo's item data, so it
// is the value sent back to the switcher. A mask of 3 lists SDI and HDMI.
struct PortTypeRow {
    uint32_t bit;
    const char* text;
};
const PortTypeRow kPortTypes[] = {
    {1, QT_TRANSLATE_NOOP("SettingsInputWidget", "SDI")},
    {2, QT_TRANSLATE_NOOP("SettingsInputWidget", "HDMI")},
    {4, QT_TRANSLATE_NOOP("SettingsInputWidget", "Component")},
    {8, QT_TRANSLATE_NOOP("SettingsInputWidget", "Composite")},
    {16, QT_TRANSLATE_NOOP("SettingsInputWidget", "S-Video")},
};

// The getter hands over a string that must be released here, even when its result is a failure. A
// null string counts as a failure too, and then out is left as it was.
template <class Getter>
bool readName(Getter getter, QString& out)
{
    CFStringRef s = nullptr;
    const bool ok = getter(&s) >= 0 && s;
    if (ok)
        VynstringToQString(s, out);
    if (s)
        CFRelease(s);
    return ok;
}

// False when the text cannot be converted or the switcher refuses the call.
bool sendName(IVynSwitcherInput* input, bool longName, const QString& text)
{
    CFStringRef s = nullptr;
    VynstringAllocateFromQString(&s, text);
    if (!s)
        return false;
    const HRESULT r = longName ? input->SetLongName(s) : input->SetShortName(s);
    CFRelease(s);
    return r >= 0;
}

// No row of kPortTypes has the bit 0, so 0 stands for no selection.
uint32_t comboValue(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0u : combo->currentData().toUInt();
}

} // namespace

// Takes the printable ASCII range, space included. Empty text passes, so that the field can be
// cleared while typing; refusals catches an empty label later, and the length is held by the
// field's maximum.
QValidator::State AsciiValidator::validate(QString& text, int&) const
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return Invalid;
    return Acceptable;
}

SettingsInputWidget::SettingsInputWidget(AsciiValidator* shortNameValidator, QWidget* parent)
    : QWidget(parent), m_number(new StyledLabel(this)), m_typeCombo(new SwitcherComboBox(this)),
      m_longName(new NameEdit(this)), m_shortName(new NameEdit(this)),
      m_longNameValidator(new LongNameValidator(this, [this] { static_cast<NameEdit*>(m_longName)->noteCut(); }))
{
    setFixedHeight(25);
    m_number->setFixedSize(15, 25);
    m_number->setTextFormat(Qt::PlainText);
    m_typeCombo->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    // Stays off until availableInputTypesChanged has more than one type to offer.
    m_typeCombo->setEnabled(false);
    m_longName->setValidator(m_longNameValidator);
    m_longName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_shortName->setFixedSize(56, 25);
    m_shortName->setMaxLength(4);
    // setValidator takes no ownership, so this validator remains the caller's.
    m_shortName->setValidator(shortNameValidator);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_number);
    layout->addSpacing(5);
    layout->addWidget(m_typeCombo);
    layout->addSpacing(8);
    layout->addWidget(m_longName);
    layout->addSpacing(8);
    layout->addWidget(m_shortName);

    // activated comes only from a user's choice, whereas textChanged also comes from setText,
    // unless signals are blocked.
    connect(m_typeCombo, QOverload<int>::of(&QComboBox::activated), this, &SettingsInputWidget::widgetContentsChanged);
    connect(m_longName, &QLineEdit::textChanged, this, &SettingsInputWidget::widgetContentsChanged);
    connect(m_shortName, &QLineEdit::textChanged, this, &SettingsInputWidget::widgetContentsChanged);
    // An edit may change the refusals and mend a field's notes; what a field refuses or cuts
    // is judged once the field has dealt with it.
    auto follow = [this](QLineEdit* edit, FieldNotes* notes, bool longName) {
        // textEdited is emitted before textChanged, so followEdit still finds the previous text in
        // notes->text and can compare the two.
        connect(edit, &QLineEdit::textEdited, this, [this, notes](const QString& text) { followEdit(*notes, text); });
        connect(edit, &QLineEdit::textChanged, this, [notes](const QString& text) { notes->text = text; });
        static_cast<NameEdit*>(edit)->attempted = [this, edit, notes, longName](const Attempt& a) {
            judge(*notes, longName, a, edit->text());
        };
    };
    follow(m_longName, &m_longNameNotes, true);
    follow(m_shortName, &m_shortNameNotes, false);
}

// Compares what the user tried to insert with what the field holds now, and notes the difference.
// It runs after the field has handled the event, so followEdit has already seen any text that was
// taken.
void SettingsInputWidget::judge(FieldNotes& field, bool longName, const Attempt& a, const QString& now)
{
    // The text had everything been taken: "abcd" with "x" inserted at 2 would give "abxcd".
    const QString expected = a.before.left(a.start) + a.inserted + a.before.mid(a.end);
    if (now == expected || (!a.refused && now == a.before))
        return; // all taken, or no insertion at all
    // A new try answers a paste or drop refused whole.
    const int notes = field.notes.size();
    // Goes backwards so that a removal does not shift the entries still to be visited.
    for (int i = field.notes.size() - 1; i >= 0; --i)
        if (field.notes[i].whole)
            field.notes.removeAt(i);
    if (field.notes.size() != notes)
        emit problemsChanged();
    // What the field took of the insertion, in its place; any other change is not named.
    const QString head = a.before.left(a.start);
    const QString tail = a.before.mid(a.end);
    QString taken;
    if (now != a.before) {
        // The text around the insertion must be unchanged for the taken part to be found. A label
        // "AB" with "CDE" pasted at its end becomes "ABCD": the head is "AB", the tail is empty
        // and the taken part is "CD".
        if (now.size() < head.size() + tail.size() || !now.startsWith(head) || !now.endsWith(tail))
            return;
        taken = now.mid(head.size(), now.size() - head.size() - tail.size());
    }
    // The characters left out, in runs.
    QStringList pieces;
    bool inPiece = false;
    int t = 0;
    for (QChar c : a.inserted) {
        // Matches the taken text in order against the insertion; neighbours without a match share
        // a piece. "CDE" with "CD" taken leaves the piece "E", and "abcde" with "bd" taken would
        // leave "a", "c" and "e".
        if (t < taken.size() && taken.at(t) == c) {
            ++t;
            inPiece = false;
            continue;
        }
        if (!inPiece)
            pieces << QString();
        pieces.last() += c;
        inPiece = true;
    }
    if (pieces.isEmpty())
        return;
    const bool whole = taken.isEmpty();
    int reason = LabelCharacters;
    // The long name's validator refuses an insertion with a control or broken character as a
    // whole, so a partly taken one is put down to the byte limit.
    if (longName)
        reason =
            whole && std::any_of(a.inserted.begin(), a.inserted.end(), isControlOrBrokenCharacter) ? NameControlCharacters : NameBytes;

    if (whole && a.source != Attempt::Typed) {
        // A paste or drop the field refused whole: the field is as it was, and says so.
        Note note;
        note.reason = reason;
        note.whole = true;
        note.source = a.source;
        note.pieces << a.inserted;
        field.notes << note;
        emit problemsChanged();
        return;
    }
    // Typed text, or a paste cut to fit: it belongs to the typing run, which goes on after it. A
    // refusal away from the run (a cut one has been followed as an edit already) mends the field.
    const bool onward =
        a.start == field.runEnd || (field.overStart >= 0 && a.start == field.overStart && a.end == field.overEnd);
    // A refusal at another place starts a new run. Clearing also sets runEnd to -1, so goesOn
    // below comes out false.
    if (whole && !onward)
        clearNotes(field);
    // Characters refused one after another at the same place form one piece: "é" and then "ü" give
    // "éü". If an accepted letter comes between, followEdit closes the piece and they are listed
    // apart.
    const bool goesOn = field.pieceOpen && a.start == field.runEnd && whole;
    Note* note = nullptr;
    for (Note& n : field.notes)
        if (!n.whole && n.reason == reason)
            note = &n;
    // Typed refusals share one note for each reason. The pointer into the list holds because no
    // note is added or removed after this point.
    if (!note) {
        field.notes << Note();
        note = &field.notes.last();
        note->reason = reason;
    }
    if (goesOn && !note->pieces.isEmpty())
        note->pieces.last() += pieces.takeFirst();
    note->pieces << pieces;
    // After a full refusal the cursor has not moved, so the run goes on at the start; a selection
    // that was met is remembered because the next accepted character will replace it. After a
    // partial one the run goes on behind the taken text: start 2 with "CD" taken gives 4.
    if (whole) {
        field.runEnd = a.start;
        field.overStart = a.start < a.end ? a.start : -1;
        field.overEnd = a.end;
    } else {
        field.runEnd = a.start + taken.size();
        field.overStart = -1;
    }
    field.pieceOpen = true;
    emit problemsChanged();
}

// Decides whether an edit continues the typing that caused the notes, which keeps them, or changes
// something else, which clears them.
void SettingsInputWidget::followEdit(FieldNotes& field, const QString& edited)
{
    const QString before = field.text;
    if (edited == before)
        return;
    // A paste or drop refused whole is answered by the next edit.
    for (int i = field.notes.size() - 1; i >= 0; --i)
        if (field.notes[i].whole)
            field.notes.removeAt(i);
    const bool typedNotes = std::any_of(field.notes.begin(), field.notes.end(), [](const Note& n) { return !n.whole; });
    if (typedNotes) {
        // Typing on: text put in where the run goes on, or over the selection a refused
        // character met. Anything else mends the field.
        const int grown = edited.size() - before.size();
        const int at = field.runEnd;
        // Example: in "abcd" a character was refused over the selection 1 to 3, then "x" is
        // accepted, giving "axd". Its length 3 is more than the 2 characters kept around the
        // selection, and both ends match. Merely deleting the selection gives "ad", which fails
        // the length test.
        const bool over = field.overStart >= 0 && field.overEnd <= before.size() &&
                          edited.size() > field.overStart + (before.size() - field.overEnd) &&
                          edited.startsWith(before.left(field.overStart)) && edited.endsWith(before.mid(field.overEnd));
        const bool onward = at >= 0 && at <= before.size() && grown > 0 && edited.startsWith(before.left(at)) &&
                            edited.mid(at + grown) == before.mid(at);
        // In that example the run goes on at 3 - (4 - 3) = 2, just behind the "x". For plain
        // typing, "ab" with the run at 2 becoming "abc" moves it to 3.
        if (over) {
            field.runEnd = edited.size() - (before.size() - field.overEnd);
        } else if (onward) {
            field.runEnd = at + grown;
        } else {
            clearNotes(field);
        }
        field.pieceOpen = false;
    }
    // A remembered selection is good for one edit only, since the edit has changed the positions.
    field.overStart = -1;
    // The refusals follow every edit too.
    emit problemsChanged();
}

// Emits nothing, so callers emit problemsChanged themselves. field.text stays, as it mirrors the
// field and is no note.
void SettingsInputWidget::clearNotes(FieldNotes& field)
{
    field.notes.clear();
    field.runEnd = -1;
    field.overStart = -1;
    field.pieceOpen = false;
}

QString SettingsInputWidget::noteText(const Note& note) const
{
    QStringList pieces;
    for (const QString& piece : note.pieces)
        pieces << quotedWithControlsNamed(piece);
    const QString reason = reasonText(note.reason);
    if (note.whole && note.source == Attempt::Dropped)
        return tr("the dropped text %1 was refused: %2", "Settings dialog, Input Labels")
            .arg(pieces.join(", "), reason);
    if (note.whole)
        return tr("the paste %1 was dropped: %2", "Settings dialog, Input Labels").arg(pieces.join(", "), reason);
    return tr("%1 left out: %2", "Settings dialog, Input Labels. %1 lists what the field left out")
        .arg(pieces.join(", "), reason);
}

SettingsInputWidget::~SettingsInputWidget() { release(); }

// Drops the callback while the row still holds its reference to the input, then gives up that
// reference. Calling it again does nothing.
void SettingsInputWidget::release()
{
    m_callback.reset();
    if (m_input) {
        m_input->Release();
        m_input = nullptr;
    }
}

// Lets go of the old input first; null leaves the row without one. The row holds its own reference
// until release.
void SettingsInputWidget::setInterface(IVynSwitcherInput* input)
{
    release();
    if (!input)
        return;
    m_input = input;
    m_input->AddRef();
    m_callback = std::make_shared<APIInputCallback>(input);
    connect(m_callback.get(), &APIInputCallback::longNameChanged, this, &SettingsInputWidget::updateLongNameFromSwitcher);
    connect(m_callback.get(), &APIInputCallback::shortNameChanged, this, &SettingsInputWidget::updateShortNameFromSwitcher);
    connect(m_callback.get(), &APIInputCallback::areNamesDefaultChanged, this,
            &SettingsInputWidget::onAreNamesDefaultChanged);
    connect(m_callback.get(), &APIInputCallback::availableInputPortTypesChanged, this,
            &SettingsInputWidget::availableInputTypesChanged);
    connect(m_callback.get(), &APIInputCallback::currentInputPortTypeChanged, this,
            &SettingsInputWidget::updateInputTypeFromSwitcher);
    // The source's first report fills every field.
    m_reportedLongName = m_longName->text();
    m_reportedShortName = m_shortName->text();
    m_reportedType = comboValue(m_typeCombo);
    // Has to follow the connections and the reported values above, so that the first reports reach
    // the row and find no edit to protect.
    m_callback->flush();
    // When either of these reads fails, its field stays enabled or disabled as it was.
    uint32_t availability = 0;
    if (m_input->GetInputAvailability(&availability) >= 0)
        m_shortName->setEnabled(availability != 0);
    uint32_t portType = 0;
    if (m_input->GetPortType(&portType) >= 0)
        m_longName->setEnabled(portType != VynFourCC("edir"));
}

void SettingsInputWidget::setIndex(int index)
{
    m_index = index;
    // Index 0 shows as 1.
    m_number->setText(QLocale().toString(index + 1));
}

QStringList SettingsInputWidget::refusals() const
{
    // Only edits count: a name the switcher already holds is the switcher's own.
    QStringList reasons;
    if (!m_input)
        return reasons;
    // Text of spaces alone counts as empty as well.
    if (m_longName->text().trimmed().isEmpty() && m_longName->text() != getInputLongName())
        reasons << tr("the name cannot be empty", "Settings dialog, Input Labels");
    if (m_shortName->text().trimmed().isEmpty() && m_shortName->text() != getInputShortName())
        reasons << tr("the label cannot be empty", "Settings dialog, Input Labels");
    return reasons;
}

QStringList SettingsInputWidget::problems() const
{
    QStringList all = refusals();
    for (const FieldNotes* field : {&m_longNameNotes, &m_shortNameNotes})
        for (const Note& note : field->notes)
            all << noteText(note);
    return all;
}

void SettingsInputWidget::clearNotices()
{
    clearNotes(m_longNameNotes);
    clearNotes(m_shortNameNotes);
    emit problemsChanged();
}

void SettingsInputWidget::setInputTypeVisible(bool visible) { m_typeCombo->setVisible(visible); }

// Asks the switcher's interface directly, not m_reportedLongName; gives an empty string without an
// input or when the read fails.
QString SettingsInputWidget::getInputLongName() const
{
    QString name;
    if (m_input)
        readName([this](CFStringRef* s) { return m_input->GetLongName(s); }, name);
    return name;
}

QString SettingsInputWidget::getInputShortName() const
{
    QString name;
    if (m_input)
        readName([this](CFStringRef* s) { return m_input->GetShortName(s); }, name);
    return name;
}

bool SettingsInputWidget::setInputLongName(const QString& name) { return m_input && sendName(m_input, true, name); }

bool SettingsInputWidget::setInputShortName(const QString& name) { return m_input && sendName(m_input, false, name); }

void SettingsInputWidget::resetNames()
{
    if (m_input)
        m_input->ResetNames();
}

// Needs m_input to be set; its callers check that first.
bool SettingsInputWidget::computeLocalChanges() const
{
    // Against what the row has shown from the switcher: the library may hold a newer value whose
    // report is still on its way, and that report shows in the field.
    if (m_longName->text() != m_reportedLongName || m_shortName->text() != m_reportedShortName)
        return true;
    // A source whose connector cannot be read has only its names to compare.
    uint32_t type = 0;
    // The type is read only to learn whether the connector can be read; the comparison below uses
    // the reported value.
    if (m_typeCombo->count() == 0 || m_input->GetCurrentExternalPortType(&type) < 0)
        return false;
    return comboValue(m_typeCombo) != m_reportedType;
}

void SettingsInputWidget::widgetContentsChanged()
{
    if (!m_input)
        return;
    const bool changed = computeLocalChanges();
    // Emits only when the answer flips: the first changed letter signals, further typing does not
    // until the row matches the reported values again.
    if (changed != m_localChanges) {
        m_localChanges = changed;
        emit valuesChanged();
    }
}

void SettingsInputWidget::availableInputTypesChanged(VynSwitcherExternalPortType availableTypes)
{
    {
        const QSignalBlocker blocker(m_typeCombo);
        // A choice not yet sent is lost with the old list.
        m_typeCombo->clear();
        for (const PortTypeRow& row : kPortTypes)
            if (availableTypes & row.bit)
                m_typeCombo->addItem(tr(row.text), row.bit);
    }
    // A new list holds no edit: it shows the switcher's type.
    m_reportedType = comboValue(m_typeCombo);
    m_typeCombo->setEnabled(m_typeCombo->count() > 1);
    // The combo now equals its reported type, so this call sees no edit and selects the switcher's
    // current type.
    updateInputTypeFromSwitcher();
}

void SettingsInputWidget::updateInputTypeFromSwitcher()
{
    uint32_t type = 0;
    if (!m_input || m_typeCombo->count() == 0 || m_input->GetCurrentExternalPortType(&type) < 0)
        return;
    const int index = m_typeCombo->findData(type);
    if (index < 0)
        return;
    // Must be decided before m_reportedType changes. With 1 shown and reported, a switch to 2
    // moves the combo to 2; had the user picked 4, the combo stays at 4 and only the reported type
    // becomes 2.
    const bool edited = comboValue(m_typeCombo) != m_reportedType;
    m_reportedType = type;
    if (!edited) {
        const QSignalBlocker blocker(m_typeCombo);
        m_typeCombo->setCurrentIndex(index);
    }
    m_localChanges = computeLocalChanges();
    emit valuesChanged();
}

void SettingsInputWidget::updateLongNameFromSwitcher(const QString& name)
{
    updateNameFromSwitcher(m_longName, m_reportedLongName, m_longNameNotes, name);
}

void SettingsInputWidget::updateShortNameFromSwitcher(const QString& name)
{
    updateNameFromSwitcher(m_shortName, m_reportedShortName, m_shortNameNotes, name);
}

void SettingsInputWidget::updateNameFromSwitcher(QLineEdit* edit, QString& reported, FieldNotes& notes,
                                                 const QString& name)
{
    // Compared with the old reported name, so this has to come before the next assignment.
    const bool edited = edit->text() != reported;
    reported = name;
    if (!edited && edit->text() != name) {
        clearNotes(notes);
        // With signals blocked the textChanged handler does not run, so notes.text is set by hand
        // below; otherwise followEdit would compare the next edit with outdated text.
        const QSignalBlocker blocker(edit);
        edit->setText(name);
        notes.text = name;
    }
    // Worked out here because a new reported name can create or end a difference without any edit;
    // if the switcher reports just what the user typed, the field no longer counts as changed.
    m_localChanges = m_input && computeLocalChanges();
    emit valuesChanged();
    emit problemsChanged();
}

void SettingsInputWidget::updateFromSwitcher()
{
    // Every field shows the switcher's value again, edited or not.
    clearNotices();
    // Taking the fields' present contents as reported makes them count as unedited, so the updates
    // below may overwrite them.
    m_reportedLongName = m_longName->text();
    m_reportedShortName = m_shortName->text();
    m_reportedType = comboValue(m_typeCombo);
    updateLongNameFromSwitcher(getInputLongName());
    updateShortNameFromSwitcher(getInputShortName());
    bool isDefault = false;
    if (m_input && m_input->AreNamesDefault(&isDefault) >= 0) {
        m_defaultNames = isDefault;
        emit hasDefaultNamesChanged();
    }
    updateInputTypeFromSwitcher();
}

// A failed read leaves the last known answer in place.
void SettingsInputWidget::updateAreNamesDefaultFromSwitcher()
{
    bool isDefault = false;
    if (m_input && m_input->AreNamesDefault(&isDefault) >= 0)
        onAreNamesDefaultChanged(isDefault);
}

void SettingsInputWidget::onAreNamesDefaultChanged(bool isDefault)
{
    m_defaultNames = isDefault;
    emit hasDefaultNamesChanged();
}

// Sends the row's edits, if it has any that the switcher can hold.
void SettingsInputWidget::applyLocalChanges()
{
    if (!m_input)
        return;
    // A row the switcher cannot hold sends nothing and keeps its edits, with the reason shown.
    if (!refusals().isEmpty()) {
        emit problemsChanged();
        return;
    }
    if (m_localChanges) {
        // The connector type goes first, and the names follow only once it is taken. With fewer
        // than two types there is nothing to choose, so the names go out directly.
        bool typeTaken = true;
        if (m_typeCombo->count() > 1)
            typeTaken = m_input->SetCurrentExternalPortType(comboValue(m_typeCombo)) >= 0;
        if (typeTaken) {
            if (m_longName->text() != m_reportedLongName)
                setInputLongName(m_longName->text());
            setInputShortName(m_shortName->text());
            clearNotices();
            m_localChanges = false;
            emit valuesChanged();
        }
    } else {
        // Nothing to send: the fields hold what the switcher holds, and their notes go too.
        clearNotices();
        emit valuesChanged();
    }
    m_reportedLongName = getInputLongName();
    // setText raises textChanged but not textEdited, so notes->text follows the field while
    // followEdit is not run.
    m_longName->setText(m_reportedLongName);
}
