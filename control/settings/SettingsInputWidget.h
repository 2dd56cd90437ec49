// One row of the Labels tab: a source's number, connector type, long name and four-letter short
// name. Edits stay in the row until applyLocalChanges() sends them. A report from the switcher
// shows in a field the operator has not edited since the switcher's last report; a field holding
// an edit keeps it (another program's Save does not take it away), and Cancel shows the
// switcher's values again. The row then compares every field again, so an edit still shown is
// still sent by Save.
//
// Names are plain text. The long name holds at most 20 UTF-8 bytes and no control characters; the
// short name at most 4 printable ASCII characters (AsciiValidator). Whatever a field refuses or
// cuts, typed, committed by an input method, pasted (keys, middle button) or dropped, is named in a
// note with the reason. A note of typed text stays while the typing goes on (typing over the
// selection the refused character met included) and goes once the operator mends the field:
// deletes, replaces or inserts elsewhere. A paste or drop refused whole is noted as dropped, and
// the note goes with the field's next edit. Save, Cancel and a report of the field's name clear its
// notes. An edit the switcher cannot hold (an empty name or label) refuses the row: Save sends
// nothing for it and the edits stay.
#pragma once

#include "APIInput.h"

#include <QValidator>
#include <QWidget>

#include <memory>

class IVynSwitcherInput;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class StyledLineEdit;
class SwitcherComboBox;

// Accepts text of the characters 0x20 to 0x7E only; anything else (control characters, DEL,
// characters above 127) makes the whole text Invalid, so typing or pasting it is refused.
class AsciiValidator : public QValidator {
    Q_OBJECT
public:
    explicit AsciiValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& text, int& position) const override;
};

class SettingsInputWidget : public QWidget {
    Q_OBJECT
public:
    // The short-name validator is shared by every row; the caller keeps it alive.
    SettingsInputWidget(AsciiValidator* shortNameValidator, QWidget* parent);
    ~SettingsInputWidget() override;

    // Holds one reference to input (null releases) and fills the row from it.
    void setInterface(IVynSwitcherInput* input);
    IVynSwitcherInput* input() const { return m_input; }
    bool hasLocalChanges() const { return m_localChanges; }
    bool hasDefaultNames() const { return m_defaultNames; }
    void applyLocalChanges();
    void resetNames();
    void setIndex(int index); // shows index + 1
    int index() const { return m_index; }
    // Why Save sends nothing for the row (the edits the switcher cannot hold); empty when it may.
    QStringList refusals() const;
    // The refusals and the fields' notes of what they refused or cut.
    QStringList problems() const;
    SwitcherComboBox* getInputTypeCombo() const { return m_typeCombo; }
    void setInputTypeVisible(bool visible);

    // Straight to and from the source; the setters answer whether the library took the name.
    QString getInputLongName() const;
    QString getInputShortName() const;
    bool setInputLongName(const QString& name);
    bool setInputShortName(const QString& name);

    QLabel* numberLabel() const { return m_number; }
    StyledLineEdit* longNameEdit() const { return m_longName; }
    StyledLineEdit* shortNameEdit() const { return m_shortName; }

signals:
    void valuesChanged();
    void hasDefaultNamesChanged();
    void problemsChanged();

public slots:
    void availableInputTypesChanged(VynSwitcherExternalPortType availableTypes);
    void updateFromSwitcher();
    void updateLongNameFromSwitcher(const QString& name);
    void updateShortNameFromSwitcher(const QString& name);
    void updateAreNamesDefaultFromSwitcher();
    void updateInputTypeFromSwitcher();
    void widgetContentsChanged();
    void onAreNamesDefaultChanged(bool isDefault);

public:
    // An insertion the operator tried in a name field, handed over once the field has dealt with it.
    struct Attempt {
        enum Source { Typed, Pasted, Dropped };
        Source source = Typed;
        QString before; // the field's text before
        int start = 0;  // the range the insertion was to replace
        int end = 0;
        QString inserted;
        bool refused = false; // the field refused or cut something
    };

private:
    // What a field refused or cut, piece by piece, for one reason.
    struct Note {
        int reason = 0;
        bool whole = false; // a paste or drop refused whole
        Attempt::Source source = Attempt::Typed;
        QStringList pieces;
    };
    // A field's notes and the typing run its notes of typed text belong to.
    struct FieldNotes {
        QList<Note> notes;
        int runEnd = -1;                  // where typing on inserts
        int overStart = -1, overEnd = -1; // the selection a refused insertion met
        bool pieceOpen = false;           // nothing taken since the last refusal
        QString text;                     // the field's text before the edit being followed
    };
    void release();
    bool computeLocalChanges() const;
    void clearNotices();
    void clearNotes(FieldNotes& field);
    void judge(FieldNotes& field, bool longName, const Attempt& attempt, const QString& now);
    void followEdit(FieldNotes& field, const QString& edited);
    // A name the switcher reports: shown unless the field holds an edit of the operator's.
    void updateNameFromSwitcher(QLineEdit* edit, QString& reported, FieldNotes& notes, const QString& name);
    QString noteText(const Note& note) const;

    int m_index = 0;
    FieldNotes m_longNameNotes;
    FieldNotes m_shortNameNotes;

    IVynSwitcherInput* m_input = nullptr;
    std::shared_ptr<APIInputCallback> m_callback;
    bool m_localChanges = false;
    // What the switcher last reported into each field: a field that differs holds an edit.
    QString m_reportedLongName;
    QString m_reportedShortName;
    uint32_t m_reportedType = 0;
    bool m_defaultNames = true;
    QLabel* m_number;
    SwitcherComboBox* m_typeCombo;
    StyledLineEdit* m_longName;
    StyledLineEdit* m_shortName;
    QValidator* m_longNameValidator;
};
