// The setup side's own buttons: frameless picture buttons with per-state pictures, an animated
// busy button (12 frames at 100 ms; pointing at it shows a close symbol), an invisible
// Shift-double-click hot spot, and the dark gallery and light card push buttons.
// Pictures given by path are loaded with GetHighDpiPixmapIfRequired. GUI thread only.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

class QTimer;

class FlatImageButton : public QAbstractButton {
public:
    FlatImageButton(QString const& path, QWidget* parent);
    FlatImageButton(QPixmap const& picture, QWidget* parent);
    explicit FlatImageButton(QWidget* parent);
    ~FlatImageButton() override;

    void setImage(QString const& path);
    void setImage(QPixmap const& picture);
    void setDisabledImage(QString const& path);
    void setDisabledImage(QPixmap const& picture);
    void setHoverImage(QString const& path);
    void setHoverImage(QPixmap const& picture);
    void setHoverBackgroundImage(QString const& path);
    void setHoverBackgroundImage(QPixmap const& picture);
    void setPressedImage(QString const& path);
    void setPressedImage(QPixmap const& picture);
    void setCheckedImage(QString const& path);
    void setCheckedImage(QPixmap const& picture);
    // Fixes the size to the picture's logical size (halves rounded upwards) and repaints.
    void resizeToFit(QPixmap const& picture);

    void setData(QVariant const& data) { m_data = data; }
    QVariant data() const { return m_data; }

    QPixmap image() const { return m_normal; }
    // The picture the last paint drew on top (null when none); for tests.
    QPixmap lastDrawn() const { return m_lastDrawn; }
    bool isHovering() const { return m_hovering && !m_hoverSuppressed; }

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_disabled;
    QPixmap m_hover;
    QPixmap m_hoverBackground;
    QPixmap m_pressed;
    QPixmap m_checked;
    QPixmap m_lastDrawn;
    QVariant m_data;
    bool m_hoverSuppressed = false;
    bool m_hovering = false;
};

class BusyButton : public FlatImageButton {
    Q_OBJECT
public:
    explicit BusyButton(QWidget* parent);
    ~BusyButton() override;

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    bool isAnimating() const;
    int frameCounter() const { return m_counter; }

public slots:
    void updatePixmap();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_counter = 0;
    bool m_busy = false;
    QTimer* m_timer;
};

class SecretButton : public QWidget {
    Q_OBJECT
public:
    explicit SecretButton(QWidget* parent);
    ~SecretButton() override;

signals:
    void secretClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class LauncherPushButton : public QPushButton {
public:
    LauncherPushButton(QString const& text, QWidget* parent);
    void setup();
};

class CardPushButton : public QPushButton {
public:
    CardPushButton(QString const& text, QWidget* parent, int width = 114, int height = 25);
    void setup();

private:
    int m_width;
    int m_height;
};

// The five-rule push-button style sheet shared by the two push buttons (exposed for tests).
QString pushButtonStyleSheet(bool launcher);
