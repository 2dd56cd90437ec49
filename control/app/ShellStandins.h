// Stand-ins for the footer's indicators until the profile and the recording/streaming areas
// land: the same names and the members the footer uses, with no behaviour beyond keeping the
// state that the footer hands them.
#pragma once

#include <QWidget>

class IVynSwitcher;

class ProfileMenu {
public:
    enum TaskStatus { Idle = 0, Restoring = 1, Saving = 2 };
};

class ProfileIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ProfileIndicator(QWidget* parent = nullptr);
    bool isActive() const { return m_active; }

signals:
    void cancelPressed();
    void isActiveChanged(bool active);

public slots:
    // Active while a profile is being saved or restored.
    void update(ProfileMenu::TaskStatus status, float progress);

private:
    bool m_active = false;
};

class StreamRTMPIndicator : public QWidget {
    Q_OBJECT
public:
    explicit StreamRTMPIndicator(QWidget* parent = nullptr);
    void setSwitcher(IVynSwitcher* switcher) { m_switcher = switcher; }
    IVynSwitcher* switcher() const { return m_switcher; }

private:
    IVynSwitcher* m_switcher = nullptr;
};

class RecordAVIndicator : public QWidget {
    Q_OBJECT
public:
    explicit RecordAVIndicator(QWidget* parent = nullptr);
    void setSwitcher(IVynSwitcher* switcher) { m_switcher = switcher; }
    IVynSwitcher* switcher() const { return m_switcher; }

private:
    IVynSwitcher* m_switcher = nullptr;
};
