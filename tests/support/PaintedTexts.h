// A paint device that keeps the text of every text item painted on it, as the painter lays it out
// (mnemonic ampersands already taken out), so a test reads what a style or delegate shows.
// Header-only.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QStringList>

namespace testsupport {

class PaintedTexts : public QPaintDevice {
public:
    PaintedTexts() : m_engine(texts) {}
    // Joined in the order drawn.
    QString all() const { return texts.join(QString()); }
    QPaintEngine* paintEngine() const override { return &m_engine; }

    QStringList texts;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 600;
        case PdmHeight:
            return 100;
        case PdmWidthMM:
            return 158;
        case PdmHeightMM:
            return 26;
        case PdmNumColors:
            return 0x7FFFFFFF;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 96; // the four resolutions
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(QStringList& texts) : QPaintEngine(AllFeatures), m_texts(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { m_texts << item.text(); }
        Type type() const override { return User; }

    private:
        QStringList& m_texts;
    };
    mutable Engine m_engine;
};

} // namespace testsupport
