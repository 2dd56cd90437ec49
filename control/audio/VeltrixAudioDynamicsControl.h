// The Veltrix strip's dynamics thumbnail: a 77 by 77 picture of the strip's transfer curve that
// opens the strip's dynamics dialog, created on the first click and kept. The control owns the
// curve source that the thumbnail and the dialog's graph both draw, and holds one reference to the
// bound processor. The thumbnail is drawn at the device pixel size and cached until the curve
// changes. Main thread only.
#pragma once

#include "COMPtr.h"
#include "VeltrixAudioDynamicsDialog.h"
#include "VeltrixDynamicsGraph.h"

#include <QPixmap>
#include <QWidget>

class VeltrixAudioDynamicsControl : public QWidget {
    Q_OBJECT
public:
    static const QSize kDynamicsSize;

    VeltrixAudioDynamicsControl(const QString& mixerName, QWidget* parent = nullptr);
    ~VeltrixAudioDynamicsControl() override;

    void setInterface(IVynSwitcherVeltrixAudioDynamicsProcessor* processor);
    void setDynamicsVUMeterMode(bool isStereo);

    VeltrixAudioDynamicsDialog* dialog() const { return m_dialog; }
    VeltrixDynamicsGraph& curveSource() { return m_curveSource; }
    IVynSwitcherVeltrixAudioDynamicsProcessor* processor() const { return m_processor.get(); }
    const QPixmap& thumbnail() const { return m_thumbnail; }
    int thumbnailBuilds() const { return m_builds; }
    bool isStereo() const { return m_stereo; }
    bool isMixedIn() const { return m_mixedIn; }
    const QString& mixerName() const { return m_mixerName; }

public slots:
    void onMixerNameChanged(const QString& mixerName);
    void onMixedInChanged(bool mixedIn);
    void onGraphChanged();

signals:
    void mixedInChanged(bool isMixedIn);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Declared before the dialog: the curve source outlives it.
    VeltrixDynamicsGraph m_curveSource;
    QPixmap m_thumbnail;
    VeltrixAudioDynamicsDialog* m_dialog = nullptr;
    COMPtr<IVynSwitcherVeltrixAudioDynamicsProcessor> m_processor;
    bool m_stereo = true;
    QString m_mixerName;
    bool m_mixedIn = true;
    int m_builds = 0;
};
