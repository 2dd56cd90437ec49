// Follows what a line edit refused of the user's typing or pasting (its validator said Invalid,
// or the length limit was reached): the text shown is then not what was typed, so the field
// counts as wrong until the user deletes text (a correction), replaces the whole text with a paste
// the field takes, or the program sets a text. A child of the edit; its connections are made
// first, so the edit's own slots on the same signals see the new state. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;

class RefusedInputWatch : public QObject {
    Q_OBJECT
public:
    // Whether a keystroke's text, refused, loses nothing of what was typed: given the text the
    // keystroke would have made and the text the field keeps.
    using LosesNothing = std::function<bool(const QString& typed, const QString& kept)>;

    explicit RefusedInputWatch(QLineEdit* edit);

    bool refused() const { return m_refused; }
    // A keystroke refused where the rule says it loses nothing leaves the field as it was.
    void setLosesNothing(LosesNothing rule) { m_losesNothing = std::move(rule); }

signals:
    // The refused state may have changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool wholeTextSelected() const;

    QLineEdit* m_edit;
    bool m_refused = false;
    int m_editedLength = 0;
    bool m_allSelected = false; // the field is empty or all its text selected
    LosesNothing m_losesNothing;
    QString m_shown;                // the text the field holds, kept when a keystroke is refused
    std::optional<QString> m_typed; // the text the key being handled would make
};
