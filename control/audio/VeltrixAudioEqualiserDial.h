// The equaliser band's dials: a name, an entry box and a small knob with the scale's ends written
// around it. VeltrixAudioEqualiserDial holds a gain (-20.0 to +20.0 dB) or a Q factor (0.3 to
// 10.3) in tenths over knob positions 0 to 1250; VeltrixAudioEqualiserFrequencyDial holds a
// frequency in hertz on the piecewise scale of the band's current range, offers a row of range
// buttons when the band has two or more ranges, and reads and writes the compact kilohertz
// notation ("1k48", "21k7"). The dials only emit what the operator chose and show what the
// switcher reports: a report never moves a held knob but always updates the entry. A turn sends
// only a value the switcher does not hold, and back at the press position the reported value
// itself; a click or an ended hold leaves the knob at the switcher's value. A reported
// range other than 1, 2, 4 or 8 keeps the current scale and texts. Main thread only.
#pragma once

#include "APIAudioTypes.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "VeltrixAudioDial.h"

#include <QList>
#include <QMap>
#include <QRegExpValidator>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <limits>

class SwitcherPainter;
class StretchPixmapButtonGroup;
class QVBoxLayout;

// Writes the scale texts (first, optional unit, last) around a knob at `position` of `size`.
void paintTextDial(SwitcherFont& font, SwitcherPainter& painter, QPoint position, QSize size,
                   QList<QString> texts);

class VeltrixAudioEqualiserDial : public QWidget {
    Q_OBJECT
public:
    enum DialType { DialTypeFrequency = 0, DialTypeGain = 1, DialTypeQFactor = 2 };
    static const QMap<int, QList<int>> kDialRange; // tenths: minimum, maximum

    VeltrixAudioEqualiserDial(DialType type, QWidget* parent = nullptr);

    void setActive(bool active);
    void setEqualiserActive(bool active);
    bool isActive() const { return m_active; }
    bool isEqualiserActive() const { return m_equaliserActive; }
    DialType dialType() const { return m_type; }
    VeltrixAudioDial* knob() const { return m_knob; }
    StyledLineEdit* entry() const { return m_entry; }
    const QRegExpValidator& validator() const { return m_validator; }

    virtual void onValueSelected(int position);
    virtual void updateEditFromValue(int value);
    virtual int convertFromDial(int position);
    virtual int convertToDial(int value);
    virtual void activateWidgets();

signals:
    void valueSelected(double value);

public slots:
    void onValueChanged(double value);

protected slots:
    virtual void onEditChanged();

protected:
    VeltrixAudioEqualiserDial(DialType type, QWidget* parent, bool frequency);
    void paintEvent(QPaintEvent* event) override;
    // Takes a number the entry cannot take yet ("+4,", "1k") as the focus leaves it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The knob's position in dial coordinates.
    QPoint knobPosition() const;
    // Puts a text of the value into the entry: editing finished on it sends nothing.
    void showEntryText(const QString& text);
    // The value a turn to `position` stands for (dial units / scale); false when it is the one
    // the switcher holds or was last sent in this hold.
    bool selectedValue(int position, double scale, double& value);
    // The reported value in the units convertToDial takes.
    virtual int reportedInDialUnits() const;

    DialType m_type;
    QVBoxLayout* m_outerLayout;
    VeltrixAudioDial* m_knob;
    QWidget* m_left;
    QWidget* m_right;
    StyledLineEdit* m_entry;
    bool m_active = true;
    bool m_equaliserActive = true;
    QRegExpValidator m_validator;
    SwitcherFont m_scaleFont;
    int m_shownValue = 0; // tenths, as the entry shows it
    QString m_shownText;  // the entry's text as the dial last wrote it
    // The switcher's value unrounded, the knob's position and that value at the press, and the
    // value held at the press or sent since.
    double m_reported = std::numeric_limits<double>::quiet_NaN();
    int m_pressPosition = -1;
    double m_pressValue = std::numeric_limits<double>::quiet_NaN();
    double m_sentValue = std::numeric_limits<double>::quiet_NaN();
};

class VeltrixAudioEqualiserFrequencyDial : public VeltrixAudioEqualiserDial {
    Q_OBJECT
public:
    struct FrequencyRanges {
        QList<int> frequencies; // hertz
        QList<int> positions;   // knob positions
    };
    static const QMap<unsigned int, FrequencyRanges> kFrequencyRanges;
    static const QMap<unsigned int, QString> kFrequencyGroupName;
    static const QList<QString>& frequencyRangeText(unsigned int range);

    explicit VeltrixAudioEqualiserFrequencyDial(QWidget* parent = nullptr);

    void addRanges(unsigned int supported);
    unsigned int currentRange() const { return m_currentRange; }
    const QList<unsigned int>& offeredRanges() const { return m_offered; }
    StretchPixmapButtonGroup* rangeRow() const { return m_rangeRow; }
    unsigned int lastFrequency() const { return m_lastFrequency; }
    // The frequency an entry text stands for (0 when it cannot be read).
    static uint32_t extractValueStringFromEdit(const QString& text);
    static QString frequencyText(uint32_t frequency);

    void onValueSelected(int position) override;
    void updateEditFromValue(int value) override;
    int convertFromDial(int position) override;
    int convertToDial(int value) override;
    void activateWidgets() override;

protected:
    int reportedInDialUnits() const override;

signals:
    void rangeSelected(VynSwitcherVeltrixAudioEqualizerBandFrequencyRange range);
    void valueSelected(uint32_t frequency);
    void valueEdited(uint32_t frequency);

public slots:
    void onRangeChanged(VynSwitcherVeltrixAudioEqualizerBandFrequencyRange range);
    void onValueChanged(uint32_t frequency);

private slots:
    void onRangeSelected(int index);
    void onEditChanged() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static int fromDial(unsigned int range, int position);
    static int toDial(unsigned int range, int frequency);

    unsigned int m_currentRange = 1;
    QList<unsigned int> m_offered;
    StretchPixmapButtonGroup* m_rangeRow = nullptr;
    unsigned int m_lastFrequency = 0;
};
