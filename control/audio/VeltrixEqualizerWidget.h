// The Veltrix equaliser dialog's editor: a +20 to -20 dB by 20 Hz to 19 kHz grid (kept in a
// pixmap rebuilt only on resize) with the strip graph's response curve and six numbered handles.
// Dragging a handle moves it by the pointer's movement since the press and sets only what moved:
// the band's gain (vertically) and frequency (horizontally); near a limit of the band's frequency range
// the band first moves to the neighbouring range when it supports it. Handles move only when the
// band reports. A drag ends, sending nothing more, when the editor is hidden (its dialog goes) or
// disabled. Curve and handle outlines are grey while the equaliser is disabled. Band reports
// arrive through queued connections. Main thread only.
#pragma once

#include "APIAudioVeltrixEffects.h"
#include "VeltrixEqualizerGraph.h"
#include "VeltrixGraphBase.h"

#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

#include <array>

class VeltrixEqualizerWidget : public VeltrixGraphBase, public GridBGDrawerBase<1, 8> {
    Q_OBJECT
public:
    enum FrequencyRange { Low = 1, MidLow = 2, MidHigh = 4, High = 8 };

    // labelOffset places the dB and frequency labels; columnLegendOffset is kept for column
    // legends, which this grid does not draw.
    VeltrixEqualizerWidget(const QMargins& margins, int labelOffset, int columnLegendOffset,
                           VeltrixEqualizerGraph* graph, QWidget* parent = nullptr);
    ~VeltrixEqualizerWidget() override;

    void setInterface(APIVeltrixAudioEqualiser* equaliser);

    QRect GetGridDRect() const;
    int axisWidth() const;
    int gridHeight() const;
    double XOffFromHz(double hz) const;
    double HzFromXOff(double x) const;
    int YOffFromGain(double gain) const;
    double GainFromYOff(int yOffset) const;

    void UpdateBandGain(int band, double gain);
    void UpdateBandFrequency(int band, uint32_t frequency);

    QString YLegend(int row) override;
    void DrawTextString(QPainter* painter, const QString& text, const QFont& font, const QColor& colour,
                        Qt::Alignment alignment, const QPoint& point) override;
    void DrawXGridLineAt(QPainter* painter, int x, int top, int bottom, const QColor& colour, const QString& label,
                         int offset);

    QPoint handlePosition(int band) const { return m_handles[size_t(band)]; }
    int draggedBand() const { return m_dragged; }
    int gridBuilds() const { return m_gridBuilds; }
    const QPixmap& gridCache() const { return m_gridCache; }
    // The frequency lines the grid shows at the current width (Hz).
    QVector<int> frequencyLines() const;
    APIVeltrixAudioEqualiserBand& bandWrapper(int band) { return m_bands[size_t(band)]; }

public slots:
    void onBandGainChanged(int bandIndex, double gain);
    void onBandFrequencyChanged(int bandIndex, uint32_t frequency);
    void onEnabledChanged(bool enabled);
    void onGraphChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A drag ends, sending nothing more, when the editor is hidden or disabled.
    bool event(QEvent* event) override;

private:
    void buildGridCache();

    std::array<APIVeltrixAudioEqualiserBand, 6> m_bands;
    APIVeltrixAudioEqualiser m_equaliser;
    QPointer<VeltrixEqualizerGraph> m_graph;
    QMargins m_margins;
    int m_labelOffset;
    int m_columnLegendOffset;
    QPixmap m_gridCache;
    std::array<QPoint, 6> m_handles;
    int m_dragged = -1;
    QPoint m_dragStart;  // the handle at the press
    QPoint m_pressPoint; // the pointer at the press
    double m_pressGain = 0;
    unsigned int m_pressFrequency = 0;
    bool m_gainSent = false; // this drag has sent a gain other than the press's
    bool m_frequencySent = false;
    int m_gridBuilds = 0;
};
