// Time displays of the palettes: a time code in fixed digit cells, a looping duration counted in
// seconds, and a calculator-style time entry.
#pragma once

#include "SwitcherFont.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QWidget>

#include <cstdint>

namespace SidebarWidgets {
// The largest width and height among "0".."9" and ";" in `font`, and the width of ":".
void getMonoBoundingRectForTimecodeCharacters(const QFont& font, int& charWidth, int& charHeight, int& colonWidth);
} // namespace SidebarWidgets

class SidebarWidgetTimecode : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColonMarginSize = 2;

    SidebarWidgetTimecode(const QSize& size, const SwitcherFont& font, bool showFrames, QWidget* parent = nullptr);

    void setTextColour(const QColor& colour) { m_textColour = colour; }
    QColor textColour() const { return m_textColour; }

    int hours() const { return m_hours; }
    int minutes() const { return m_minutes; }
    int seconds() const { return m_seconds; }
    int frames() const { return m_frames; }
    bool dropFrame() const { return m_dropFrame; }
    bool showsFrames() const { return m_showFrames; }
    // "HH:MM:SS" or "HH:MM:SS:FF" (";" before the frames for drop frame), as drawn.
    QString displayText() const;
    int xOffset() const { return m_xOffset; }
    int yOffset() const { return m_yOffset; }
    // The number of paint events so far.
    int paintCount() const { return m_paints; }

public slots:
    void set(int hours, int minutes, int seconds, int frames);
    void setDropFrame(bool dropFrame);

protected:
    void paintEvent(QPaintEvent* event) override;

    uint8_t m_hours = 0;
    uint8_t m_minutes = 0;
    uint8_t m_seconds = 0;
    uint8_t m_frames = 0;

private:
    QSize m_size;
    QFont m_font;
    bool m_dropFrame = false;
    bool m_showFrames;
    QColor m_textColour;
    int m_colonWidth = 0;
    int m_charWidth = 0;
    int m_charHeight = 0;
    int m_xOffset = 0;
    int m_yOffset = 0;
    int m_paints = 0;
};

// A time code without frames that counts whole seconds and wraps at loopAt.
class SidebarWidgetDuration : public SidebarWidgetTimecode {
    Q_OBJECT
public:
    explicit SidebarWidgetDuration(QWidget* parent = nullptr);
    SidebarWidgetDuration(const QSize& size, const SwitcherFont& font, QWidget* parent = nullptr);

    // A loop below one second is raised to one second.
    void setLoopAt(unsigned char hours, unsigned char minutes, unsigned char seconds);
    int loopAt() const { return m_loopAt; }

public slots:
    void increment(int seconds);

private:
    int m_loopAt = 359999;
};

class SidebarWidgetTimecodeEdit : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColonMarginSize = 1;

    explicit SidebarWidgetTimecodeEdit(QWidget* parent = nullptr, bool showFrames = false);

    void reset();
    void setOnLostFocus(bool onLostFocus) { m_onLostFocus = onLostFocus; }
    void setFrom(unsigned char hours, unsigned char minutes, unsigned char seconds);
    bool get(unsigned char& hours, unsigned char& minutes, unsigned char& seconds, unsigned char& frames) const;
    bool isValid() const;

    int digitCount() const { return m_count; }
    // The shown digits "HH:MM:SS" (with ":00" or ";00" frames), typed digits right-aligned.
    QString displayText() const;
    bool dropFrame() const { return m_dropFrame; }

public slots:
    void setDropFrame(bool dropFrame);

signals:
    void set();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The six positions HH MM SS, typed digits filling the rightmost ones.
    void positions(uint8_t out[6]) const;

    uint8_t m_digits[6] = {};
    int8_t m_count = 0;
    bool m_dropFrame = false;
    bool m_showFrames;
    QFont m_font;
    int m_colonWidth = 0;
    int m_charWidth = 0;
    int m_charHeight = 0;
    int m_xOffset = 0;
    int m_yOffset = 0;
    bool m_focused = false;
    bool m_onLostFocus = false;
};
