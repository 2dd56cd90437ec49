// The first-run dialog: the user-interface language and the transition-control mode. It can be
// left only through "Continue".
#pragma once

#include "SwitcherDialog.h"

#include <QButtonGroup>

class StyledLabel;
class StyledListWidget;
class StyledRadioButton;

class LanguageDialog : public SwitcherDialog {
    Q_OBJECT
public:
    explicit LanguageDialog(QWidget* parent = nullptr);

    // Uses no dialog state, so it can be called without a LanguageDialog; the parent given owns
    // the label.
    static StyledLabel* createTitleLabel(const QString& text, QWidget* parent);

    StyledListWidget* languageList() const { return m_languageList; }
    StyledRadioButton* programPreviewButton() const { return m_programPreview; }
    StyledRadioButton* abDirectButton() const { return m_abDirect; }

protected slots:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Ignores the id, as Continue is the only button the dialog adds.
    void onButtonClicked(int id);

private:
    StyledListWidget* m_languageList;
    StyledRadioButton* m_programPreview;
    StyledRadioButton* m_abDirect;
    // Keeps the two buttons exclusive but does not own them; they are children of the dialog.
    QButtonGroup m_modeGroup;
};
