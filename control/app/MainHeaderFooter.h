// The main window's two bars: the header with the program's name and the maker's logo, and the
// footer with the page tabs, the settings button, the profile, stream and record indicators and
// a note left of the tabs (something that stopped, told without taking a key or a click).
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

    // Notes by key: the last one shown of those not hidden is on show, as plain text.
    void showNote(const QString& key, const QString& title, const QString& text);
    void hideNote(const QString& key);
    QWidget* note() const { return m_note; }
    QString noteTitle() const;
    QString noteText() const;

signals:
    void settingsButtonClicked();
    // The note on show changed; an empty title when none is.
    void noteChanged(const QString& title, const QString& text);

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
    struct Note {
        QString key, title, text;
    };
    QList<Note> m_notes; // in the order shown
    QWidget* m_note;     // takes no focus and lets the mouse through
    QLabel* m_noteTitle;
    QLabel* m_noteText;

    void placeNote();
    void updateNote();
};
