// What both mixers' gain faders share: the operator's slider moves, presses and releases and the
// typed gains, emitted as gainChanged; the gain entry's fix-up and colours; the peak readout's
// reset request; and the meter reset whenever the fader becomes visible. A typed gain is taken
// only when the entry's text differs from what the fader shows, so leaving the entry unchanged
// sends nothing. The subclass makes the slider, entry, validator and meter and hands them over.
#pragma once

#include "FloatSlider.h"
#include "StyledWidgets.h"

#include <QColor>
#include <QPointer>
#include <QValidator>
#include <QWidget>

class GainFaderBase : public QWidget {
    Q_OBJECT
public:
    void setFaderValueText(const QString& text);
    StyledLineEdit* gainEntry() const { return m_gainEntry; }

public slots:
    void setVisible(bool visible) override;
    void onFaderMoved(double value);
    void onFaderPressed();
    void onFaderReleased();
    void onFaderTextChanged();
    void onResetPeak();

signals:
    void gainChanged(double gain);
    void resetPeak();

protected:
    explicit GainFaderBase(QWidget* parent = nullptr);
    ~GainFaderBase() override;

    // Connects the slider's operator signals, the entry and the peak readout; `released` is the
    // entry's colour after a drag.
    void setUpControls(FloatSlider* slider, StyledLineEdit* entry, QValidator* validator, StyledLabel* peak,
                       const QColor& released);
    virtual void resetMeter() = 0;
    QString fixedUp(const QString& text) const;
    void setEntryColour(const QColor& colour);

private:
    FloatSlider* m_gainSlider = nullptr;
    QPointer<StyledLineEdit> m_gainEntry;
    QValidator* m_gainValidator = nullptr;
    QColor m_releasedColour;
    QString m_shownText; // what setFaderValueText last showed
};
