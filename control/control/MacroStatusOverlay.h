// What the main window shows of a macro being recorded or run: a red frame over the page area
// (with a red tab carrying "ADD PAUSE") while recording, an orange frame while running. Also the
// macros window's command-row plate, which fades into the recorded macro's name, and its help
// label, which shrinks its font until the text fits. Main thread only.
#pragma once

#include "APIMacro.h"
#include "COMPtr.h"
#include "StyledWidgets.h"

#include <QAbstractButton>
#include <QSharedPointer>
#include <QWidget>

#include <functional>

class IVynSwitcher;
class MacroPauseDialog;

class MacroStatusOverlayHeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit MacroStatusOverlayHeaderButton(QWidget* parent);
    bool isHovered() const { return m_hover; }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hover = false;
};

class MacroStatusOverlayHeader : public QWidget {
    Q_OBJECT
public:
    explicit MacroStatusOverlayHeader(QWidget* parent);
    MacroStatusOverlayHeaderButton* button() const { return m_button; }

signals:
    void pauseButtonClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MacroStatusOverlayHeaderButton* m_button;
};

class MacroStatusOverlay : public QWidget {
    Q_OBJECT
public:
    explicit MacroStatusOverlay(QWidget* parent);
    ~MacroStatusOverlay() override;

    void setSwitcher(IVynSwitcher* switcher);
    // The frame rate the pause dialog counts in (the switcher's base rate).
    void setFrameRateSource(std::function<int()> source);

    bool isRunning() const { return m_running; }
    bool isRecording() const { return m_recording; }
    MacroStatusOverlayHeader* header() const { return m_header; }
    MacroPauseDialog* pauseDialog() const { return m_pauseDialog; }

public slots:
    void runStatusChanged(VynSwitcherMacroRunStatus status, bool loop, uint32_t index);
    void recordStatusChanged(VynSwitcherMacroRecordStatus status, uint32_t index);
    void addPause(int frames);
    void addUserWait();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void placeHeader();
    void showFrame(); // visible while recording or running

    bool m_running = false;
    bool m_recording = false;
    COMPtr<IVynSwitcherMacroControl> m_control;
    QSharedPointer<APIMacroControlCallback> m_wrapper;
    MacroStatusOverlayHeader* m_header;
    MacroPauseDialog* m_pauseDialog;
};

class MacroCommandPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double borderFade READ borderFade WRITE setBorderFade)
public:
    explicit MacroCommandPanel(QWidget* parent = nullptr) : QWidget(parent) {}

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTextRect(const QRect& rect);
    QRect textRect() const { return m_textRect; }
    void setBorderFade(double fade);
    double borderFade() const { return m_borderFade; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QRect m_textRect;
    double m_borderFade = 0;
};

class MessageLabel : public StyledLabel {
    Q_OBJECT
public:
    using StyledLabel::StyledLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};
