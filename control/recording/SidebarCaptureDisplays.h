// The capture palette's painted displays: the timecode with its red warning frame, one level bar
// with its clip indicator, and the warning strip that fades its active messages in and out in
// turn (500 ms in, 2.5 s shown, 500 ms out; a single message stays shown). Main thread.
#pragma once

#include "SwitcherPixmap.h"

#include <QFont>
#include <QList>
#include <QSequentialAnimationGroup>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class SidebarWidgetCaptureTimeCode : public QWidget {
    Q_OBJECT
public:
    explicit SidebarWidgetCaptureTimeCode(QWidget* parent = nullptr);
    void setText(const QString& text);
    void setBorder(bool border);
    QString text() const { return m_text; }
    bool border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_border = false;
};

class SidebarWidgetCaptureVULevel : public QWidget {
    Q_OBJECT
public:
    explicit SidebarWidgetCaptureVULevel(QWidget* parent = nullptr);
    // 0 silence, 100 the full bar, above 100 clipping; repaints only on a change (NaN always).
    void setLevel(double level);
    double level() const { return m_level; }
    int repaints() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_level = 0;
    int m_repaints = 0;
};

class SidebarWidgetCaptureAnimatedMessages : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double fade READ fade WRITE setFade)
public:
    static constexpr int kFadeMs = 500;
    static constexpr int kShownMs = 2500;

    SidebarWidgetCaptureAnimatedMessages(QWidget* parent, const QStringList& messages);

    // The font the messages are drawn in.
    static QFont messageFont();
    // Gives message `messageIndex` another text (a warning that names a file); shown at once
    // when it is on screen.
    void setMessageText(int messageIndex, const QString& text);
    QString messageText(int messageIndex) const { return m_texts.value(messageIndex); }

    double fade() const { return m_fade; }
    int currentMessageIndex() const { return m_current; }
    QList<int> activeMessages() const { return m_queue; }
    bool removalPending() const { return m_remove; }
    QSequentialAnimationGroup* animation() const { return m_animation; }

public slots:
    void showMessage(int messageIndex);
    void hideMessage(int messageIndex);
    void hideAllMessages();

protected slots:
    void setFade(double percent);
    void messageShownPauseFinished();
    void fadeOutAnimationFinished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setupMessages(const QStringList& messages);
    void setCurrentMessageIndex(int index);
    static QPixmap picture(const QString& text);

    QStringList m_texts;
    QVector<QPixmap> m_pictures;
    QList<int> m_queue;
    bool m_remove = false;
    int m_current = -1;
    double m_fade = 0;
    QSequentialAnimationGroup* m_animation;
};
