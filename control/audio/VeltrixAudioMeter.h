// The abstract bar meter of the Veltrix mixer page: one vertical bar for a level in dB on the
// peak-programme scale (-60 dB to 0 dB), lit from the bottom up or hanging from the top, with
// tick dashes or dB labels to its left and a caption below. Derived meters render the "on" and
// "off" images of the bar in updateMeterBG(); the base covers the unlit part. A new level
// schedules a repaint only when it changes the bar's height. Main thread only.
//
// A meter given the plain colour its parent paints behind it (setBackgroundColour) paints its
// bar column (full height, outline included) on an opaque layer of its own with that colour
// below: level changes repaint that layer alone and no widget under the meter. The layer's frame
// and texts come from an image made once per size.
//
// The tick tables (kLevelMarkInfo, kDisplayLevelMarksMap) live here for every Veltrix meter.
#pragma once

#include "Conversions.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

class QPainter;
class QRegion;

class VeltrixAudioMeter : public QWidget {
    Q_OBJECT
public:
    enum TickInfo { NoTicks = 0, TickMarks = 1, TickLabels = 2 };

    struct LevelMarkInfo {
        int level; // dB
        QString text;
    };
    struct DisplayLevels {
        int index; // into kLevelMarkInfo
        QRect rect;
    };

    static constexpr int kLevelMarkCount = 8;
    // The eight tick levels 0 to -50 dB with their texts ("0 -", "-5 -", ...), the texts made once
    // with the locale of that time.
    static const QVector<LevelMarkInfo>& kLevelMarkInfo();
    // Which ticks stay when not all are displayed: 0, -10, -20, -30 and -50 dB.
    static const bool kDisplayLevelMarksMap[kLevelMarkCount];

    VeltrixAudioMeter(QWidget* parent, bool fromTop, int barWidth, TickInfo tickInfo, const QString& caption);

    void setMinValue();
    void setOn(bool on);
    bool isOn() const { return m_on; }
    void setDisplayAllTicks(bool all);
    bool displaysAllTicks() const { return m_displayAllTicks; }
    bool isBarHeightDifferent(double level1, double level2, int height) const;
    double valueToBarHeight(double level, int height) const;
    void setBarsLayout();
    // An invalid colour makes the meter see-through again.
    void setBackgroundColour(const QColor& colour);
    QColor backgroundColour() const { return m_background; }
    // The opaque layer over the bar column (null while the meter is see-through).
    QWidget* barLayer() const { return m_barLayer; }

    double level() const { return m_level; }
    bool isFromTop() const { return m_fromTop; }
    int barWidth() const { return m_barWidth; }
    int labelWidth() const { return m_labelWidth; }
    TickInfo tickInfo() const { return m_tickInfo; }
    const QVector<DisplayLevels>& tickLayout() const { return m_layout; }
    const SwitcherFont& meterFont() const { return m_font; }
    // Where the bar lies in the widget: left edge, top, height (from the size and the font).
    int barLeft() const;
    int barTop() const;
    int barHeight() const;

public slots:
    virtual void setLevel(double level);

protected:
    // Stores the bar level without scheduling a repaint (for meters that repaint a strip only).
    void storeLevel(double level) { m_level = level; }
    virtual QColor valueToBarColour(double level) = 0;
    virtual void updateMeterBG() = 0;
    // What a derived meter draws over the bar (widget coordinates), after the base's painting.
    virtual void paintMarks(QPainter* p);
    // Schedules a repaint of an area (widget coordinates), on the bar layer when it holds it.
    void updateArea(const QRect& area);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    SwitcherPixmap m_onPixmap;
    SwitcherPixmap m_offPixmap;

private:
    friend class VeltrixAudioMeterBarLayer;

    void paintFrame(QPainter* p);                      // the bar's outline
    void paintBar(QPainter* p, const QRegion& region); // the bar's image, the unlit part covered
    void paintTexts(QPainter* p, const QRect& dirty);  // the caption and the tick texts in dirty
    void paintBarLayer(QPainter* p, const QRegion& region);
    void updateStaticLayer();
    void placeBarLayer();

    bool m_on = false;
    bool m_displayAllTicks = true;
    bool m_fromTop;
    int m_barWidth;
    int m_labelWidth = 0;
    TickInfo m_tickInfo;
    QString m_caption;
    double m_level;
    double m_yMin = 0;
    double m_yMax = 1;
    PeakProgrammeMeterConversion m_conversion;
    SwitcherFont m_font;
    int m_fontHeight = 0; // line height of the meter font, taken once
    QVector<DisplayLevels> m_layout;
    QColor m_background;
    QWidget* m_barLayer = nullptr;
    QPixmap m_staticLayer; // background, frame and texts under the bar layer
};
