// The equaliser window of one Veltrix strip (an input source or the master output): the on/off
// toggle and title, the large response graph, the make-up gain track with its value, and one
// column per band in the equaliser's iterator order. It does not own the equaliser wrapper or the
// graph model: both belong to the control that owns the dialog. Operator changes go to the
// switcher through the wrappers; reports are shown with the receiving control's signals blocked.
// Binding again removes the old columns and connections first; binding to none leaves it empty.
// Main thread only.
#pragma once

#include "APIAudioVeltrixEffects.h"
#include "SwitcherFont.h"
#include "VeltrixAudioDialog.h"

#include <QList>
#include <QMetaObject>

class QHBoxLayout;
class QVBoxLayout;
class SidebarWidgetPixmapButton;
class StyledLabelWithFont;
class VeltrixAudioEqualiserBand;
class VeltrixAudioMakeUpTrack;
class VeltrixEqualizerGraph;
class VeltrixEqualizerWidget;

class VeltrixAudioEqualiserDialog : public VeltrixAudioDialog {
    Q_OBJECT
public:
    VeltrixAudioEqualiserDialog(const QString& mixerName, VeltrixEqualizerGraph* graph, QWidget* parent = nullptr);
    ~VeltrixAudioEqualiserDialog() override;

    void setInterface(APIVeltrixAudioEqualiser* equaliser);
    void setMixerName(const QString& mixerName);
    // The equaliser's on/off report.
    void enabledChanged(bool on);

    int bandCount() const { return m_bandCount; }
    const QList<VeltrixAudioEqualiserBand*>& bands() const { return m_bands; }
    QWidget* upperArea() const { return m_upper; }
    QWidget* lowerArea() const { return m_lower; }
    VeltrixEqualizerWidget* graphWidget() const { return m_graph; }
    VeltrixAudioMakeUpTrack* makeUpTrack() const { return m_track; }
    StyledLabelWithFont* makeUpLabel() const { return m_label; }
    SidebarWidgetPixmapButton* toggle() const { return m_toggle; }
    StyledLabelWithFont* title() const { return m_title; }
    bool isEqualiserEnabled() const { return m_enabled; }
    // The panel behind band column i, in dialog coordinates.
    static QRect bandPanelRect(int i);

signals:
    void checkToggled(bool checked);

public slots:
    void checkedChanged(bool checked);

private slots:
    void onMakeUpGainChanged(double gain);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintFace(QPainter& painter) override;

private:
    void doUpperLayout();
    void doTextLayout();
    void clearBinding();

    int m_bandCount = 0;
    QVBoxLayout* m_outerLayout;
    QWidget* m_upper;
    QHBoxLayout* m_lowerLayout;
    QWidget* m_lower;
    VeltrixEqualizerWidget* m_graph;
    VeltrixAudioMakeUpTrack* m_track;
    StyledLabelWithFont* m_label;
    SwitcherFont m_font;
    bool m_enabled = false;
    SidebarWidgetPixmapButton* m_toggle;
    StyledLabelWithFont* m_title;
    QList<VeltrixAudioEqualiserBand*> m_bands;
    QList<QMetaObject::Connection> m_connections;
};
