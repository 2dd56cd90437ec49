// Stand-ins for the footer's stream and record indicators until the recording/streaming area
// lands: the same names and the members the footer uses, with no behaviour beyond keeping the
// switcher that the footer hands them.
#pragma once

#include <QWidget>

class IVynSwitcher;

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
