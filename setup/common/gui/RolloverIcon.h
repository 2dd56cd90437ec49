// An icon that brightens under the pointer and shows a callout (a small dark bubble with an
// upward chevron) below itself, and the parts of that callout. The callout is a frameless
// tool-tip window owned by its parent, or, without one, deleted later with the icon.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

class RolloverIconCallout;

class RolloverIcon : public QLabel {
    Q_OBJECT
public:
    RolloverIcon(QPixmap const& picture, QString const& text, QWidget* parent, QWidget* calloutParent);
    ~RolloverIcon() override;

    void hidePopup();
    RolloverIconCallout* callout() const { return m_callout; }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap m_idle;
    QPixmap m_highlighted;
    QString m_text;
    QPointer<RolloverIconCallout> m_callout;
};

class RolloverIconCallout : public QFrame {
    Q_OBJECT
public:
    RolloverIconCallout(QString const& text, QWidget* parent);
    ~RolloverIconCallout() override;
};

class RolloverIconCalloutChevron : public QWidget {
    Q_OBJECT
public:
    explicit RolloverIconCalloutChevron(QWidget* parent);
    ~RolloverIconCalloutChevron() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class RolloverIconCalloutTextBubble : public QWidget {
    Q_OBJECT
public:
    RolloverIconCalloutTextBubble(QString const& text, QWidget* parent);
    ~RolloverIconCalloutTextBubble() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
