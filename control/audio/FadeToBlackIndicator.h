// The fade-to-black indicator of both mixers' master strips: a label that shows the ON image
// while the master does not follow fade to black or the programme output is neither black nor
// fading, and alternates the AFV and Inactive images every 333 ms while it follows and the output
// is black or fading. It holds the switcher's first mix-effect block (one reference) and a
// fade-to-black wrapper on it; the strip reads its own follow state and calls update().
// Main thread only.
#pragma once

#include "APIMixEffectBlock.h"
#include "COMPtr.h"
#include "TimerFlipFlop.h"

#include <QLabel>
#include <QMetaObject>
#include <QObject>

#include <memory>

class FadeToBlackIndicator : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlashPeriod = 333;

    FadeToBlackIndicator(QLabel* label, QObject* parent = nullptr);
    ~FadeToBlackIndicator() override;

    // Stops flashing and drops the block; with a switcher takes its first block and flushes the
    // wrapper on it. False when no block could be had.
    bool setSwitcher(IVynSwitcher* switcher);
    void stopFlashing();
    // Flashes while following and the first block is black or fading; shows ON otherwise.
    void update(bool following);
    bool isFlashing() const { return bool(m_flashConnection); }
    bool hasBlock() const { return bool(m_block); }
    const QString& imageName() const { return m_imageName; }
    int flashCount() const { return m_flashes; } // flip-flop ticks taken
    TimerFlipFlop& flipFlop() { return m_flipFlop; }

public slots:
    void flash(bool on);

signals:
    // The block's fully-black or in-transition state changed.
    void changed();

private:
    void show(const QString& name);

    QLabel* m_label;
    QString m_imageName;
    int m_flashes = 0;
    COMPtr<IVynSwitcherMixEffectBlock> m_block;
    std::shared_ptr<APIFadeToBlackCallback> m_fadeToBlack;
    QMetaObject::Connection m_flashConnection;
    TimerFlipFlop m_flipFlop;
};
