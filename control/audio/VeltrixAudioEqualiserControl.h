// The equaliser summary of a Veltrix strip (an input source or the master output): the
// response curve in a 77 x 37 box, cyan while the equaliser is on and grey while it is off,
// drawn at the device pixel size into a cached picture that is rebuilt only after a model change,
// an on/off report or a change of pixel size. It owns the strip's equaliser wrapper, the response
// model (shared with the dialog's large graph) and the dialog, created and bound on the first
// click and shown again by later clicks. Main thread only.
#pragma once

#include "APIAudioVeltrixEffects.h"
#include "VeltrixEqualizerGraph.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

class VeltrixAudioEqualiserDialog;

class VeltrixAudioEqualiserControl : public QWidget {
    Q_OBJECT
public:
    static const QSize kEqualiserSize;

    VeltrixAudioEqualiserControl(const QString& mixerName, QWidget* parent = nullptr);
    ~VeltrixAudioEqualiserControl() override;

    void setInterface(IVynSwitcherVeltrixAudioEqualizer* equaliser);
    void setDialogInterface();

    VeltrixAudioEqualiserDialog* dialog() const { return m_dialog; }
    APIVeltrixAudioEqualiser& wrapper() { return m_equaliser; }
    VeltrixEqualizerGraph& graph() { return m_graph; }
    const QPixmap& cachedPicture() const { return m_picture; }
    int pictureBuilds() const { return m_builds; }
    const QString& mixerName() const { return m_mixerName; }

public slots:
    void onMixerNameChanged(QString mixerName);
    void onGraphChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    APIVeltrixAudioEqualiser m_equaliser;
    QPixmap m_picture;
    VeltrixEqualizerGraph m_graph;
    VeltrixAudioEqualiserDialog* m_dialog = nullptr;
    QString m_mixerName;
    int m_builds = 0;
};
