// Follows what a line edit refused of the user's typing or pasting (its validator said Invalid,
// or the length limit was reached): the text shown is then not what was typed, so the field
// counts as wrong until the user deletes text (a correction) or the program sets a text. A child
// of the edit; its connections are made first, so the edit's own slots on the same signals see
// the new state. GUI thread only.
#pragma once

#include <QObject>

class QLineEdit;

class RefusedInputWatch : public QObject {
    Q_OBJECT
public:
    explicit RefusedInputWatch(QLineEdit* edit);

    bool refused() const { return m_refused; }

signals:
    // The refused state may have changed.
    void changed();

private:
    QLineEdit* m_edit;
    bool m_refused = false;
    int m_editedLength = 0;
};
