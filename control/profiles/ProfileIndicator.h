// The footer's profile indicator: "Restoring:" or "Saving:" with the percentage and a cancel
// button while a task runs; after a success the figure holds in bold for two seconds, then
// "Save Complete" or "Restore Complete" shows and fades out over the last two of eight seconds.
// A save that left something out shows "Not Everything Saved" at once and fades the same way.
// A failure empties it at once. Driven only by the profile menu's taskStatusChanged.
#pragma once

#include "ProfileMenu.h"
#include "SwitcherFont.h"

#include <QTimer>
#include <QVector>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QPushButton;

class ProfileIndicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(float opacity READ opacity WRITE setOpacity)
public:
    enum State {
        StateIdle = 0,
        StateRestoring,
        StateSaving,
        StateSaveFinished,
        StateRestoreFinished,
        StateSaveComplete,
        StateRestoreComplete,
        StateSaveIncomplete
    };

    static const char* const kRestoringText;
    static const char* const kSavingText;
    static const char* const kCompleteText;
    static const char* const kSaveCompleteText;
    static const char* const kRestoreCompleteText;
    static const char* const kSaveIncompleteText;

    explicit ProfileIndicator(QWidget* parent = nullptr);

    float opacity() const { return m_opacity; }
    void setOpacity(float value);
    State state() const { return m_state; }
    bool isActive() const { return m_isActive; }

    // For the program's checks.
    QLabel* captionLabel() const { return m_labels.at(0); }
    QLabel* resultLabel() const { return m_labels.at(1); }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QTimer* holdTimer() { return &m_timer; }
    QPropertyAnimation* fadeAnimation() const { return m_fadeAnimation; }

public slots:
    void update(ProfileMenu::TaskStatus status, float progress);

signals:
    void cancelPressed();
    void isActiveChanged(bool isActive);

private slots:
    void timeout();
    void animationFinished();

private:
    void changeState(State state);
    void updateIsActive(bool flag);

    float m_opacity = 1.0f;
    QVector<QLabel*> m_labels;
    QPushButton* m_cancelButton;
    QPropertyAnimation* m_fadeAnimation;
    QTimer m_timer;
    State m_state = StateIdle;
    bool m_isActive = false;
    SwitcherFont m_fontRegular;
    SwitcherFont m_fontBold;
};
