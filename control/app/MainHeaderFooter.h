// The main window's two bars: the header with the program's name and the maker's logo, and the
// footer with the page tabs, the settings button and the profile, stream and record indicators.
#pragma once

#include <QBrush>
#include <QList>
#include <QWidget>

class IVynSwitcher;
class ProfileIndicator;
class QLabel;
class QPushButton;
class RecordAVIndicator;
class StreamRTMPIndicator;
class TabButton;
class Tabs;

class MainHeader : public QWidget {
    Q_OBJECT
public:
    explicit MainHeader(QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBrush m_background;
    QLabel* m_title;
};

class MainFooter : public QWidget {
    Q_OBJECT
public:
    enum Tab { SwitcherTab = 0, MediaTab, AudioTab, CameraTab };

    explicit MainFooter(QWidget* parent = nullptr);

    Tabs* tabs() const { return m_tabs; }
    QObject* profileIndicator() const;
    // Adds or removes the Camera tab for the switcher's camera control, activates the stored
    // tab and hands the switcher to the indicators.
    void setSwitcher(IVynSwitcher* switcher);

    const QList<TabButton*>& tabButtons() const { return m_tabButtons; }
    QPushButton* settingsButton() const { return m_settingsButton; }
    QWidget* indicatorStrip() const { return m_indicatorStrip; }
    StreamRTMPIndicator* streamIndicator() const { return m_streamIndicator; }
    RecordAVIndicator* recordIndicator() const { return m_recordIndicator; }

signals:
    void settingsButtonClicked();

public slots:
    void onProfileIndicatorIsActiveChanged(bool active);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<TabButton*> m_tabButtons;
    Tabs* m_tabs;
    ProfileIndicator* m_profileIndicator;
    StreamRTMPIndicator* m_streamIndicator;
    RecordAVIndicator* m_recordIndicator;
    QBrush m_background;
    QWidget* m_indicatorStrip;
    QPushButton* m_settingsButton;
};
