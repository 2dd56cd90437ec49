// The dynamics dialog's large transfer curve: output over input level, both -100 to 0 dB, on a
// 5 by 5 grid with scales and a faint unity line. The curve comes from the strip's curve source
// (not owned), drawn on every paint; the background is cached and redrawn only when the size
// changes. Main thread only.
#pragma once

#include "VeltrixDynamicsGraph.h"
#include "VeltrixGraphBase.h"

#include <QPixmap>
#include <QPointer>

class VeltrixAudioDynamicsGraph : public VeltrixGraphBase, public GridBGDrawerBase<5, 5> {
    Q_OBJECT
public:
    static const QRect kGridRect;
    static const QSize kSize;

    VeltrixAudioDynamicsGraph(VeltrixDynamicsGraph* curveSource, QWidget* parent);

    void DrawTextString(QPainter* painter, const QString& text, const QFont& font, const QColor& colour,
                        Qt::Alignment alignment, const QPoint& point) override;
    int backgroundBuilds() const { return m_backgroundBuilds; }
    const QPixmap& background() const { return m_background; }

public slots:
    void onGraphChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawBackground(QPainter& painter);

    QPointer<VeltrixDynamicsGraph> m_curveSource;
    QPixmap m_background;
    int m_backgroundBuilds = 0;
};
