// The dial of every dynamics setting (threshold, range, ratio, attack, hold, release): a caption,
// a knob with its range ends written beside its lower end, the unit under the knob and a value
// field. The kind chooses the taper (linear for threshold and range, exponential otherwise), the
// value text ("1:%1" for the expander ratio, "%1:1" for the compressor ratio), what the value
// field accepts and the range-end texts ("4s" for 4000 ms). Texts follow the default locale.
#pragma once

#include "VeltrixAudioDial.h"

#include <QMap>
#include <QString>

class VeltrixAudioDynamicsDial : public VeltrixAudioDialItem {
    Q_OBJECT
public:
    enum DynamicsDialSize { Small = 0, Regular = 1 };
    enum DynamicsDialType {
        Threshold = 0,
        Range = 1,
        ExpanderRatio = 2,
        CompressorRatio = 3,
        Attack = 4,
        Hold = 5,
        Release = 6
    };
    struct DynamicsDialLayoutInfo {
        int knobSize;
        int width;
        int height;
        int knobTop;
    };
    static const QMap<int, DynamicsDialLayoutInfo>& kDynamicsLayoutMap();
    static DynamicsDialLayoutInfo layoutOf(int size);
    static QString captionOf(int type);
    static const QSize kValueEditSize;

    VeltrixAudioDynamicsDial(QWidget* parent, DynamicsDialSize size, DynamicsDialType type,
                             VeltrixAudioDial::ReadoutColor colour, const char* unit);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    DynamicsDialType type() const { return m_type; }
    DynamicsDialSize dialSize() const { return m_size; }
    const QString& unitText() const { return m_unit; }
    StyledLabelWithFont* caption() const { return m_caption; }

    QString convertValueToString(double value) override;
    // The number in a typed text: for ratios the side of the colon that holds the value; a null
    // string when nothing in the text is a number.
    QString extractValueFromString(const QString& text) const;
    // The texts at the two ends of the knob's range.
    QString lowRangeText();
    QString highRangeText();

public slots:
    void onValueEditChanged() override;

protected:
    void initialiseConversion() override;
    void initialiseValidator();
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active = false;
    DynamicsDialSize m_size;
    DynamicsDialType m_type;
    QString m_unit;
    StyledLabelWithFont* m_caption;
};
