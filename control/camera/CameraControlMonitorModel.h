// Ties camera control to the switcher's video routing: the cameras (every external input, in the
// input iterator's order, camera index = ordinal among them), their programme tally and short
// name by camera index, and the camera preview output, one auxiliary output chosen in the
// settings by its input id. Selecting a camera routes it to that output ("CAuS"); the output's
// reported source comes back as the preview camera (-1 when it shows no camera).
//
// Cameras the bound output cannot show (availability shares no bit with its mask) are still
// listed, so both camera models number alike; setPreviewCamera ignores them.
//
// Main thread only: the input wrappers' signals arrive queued from the library's threads.
#pragma once

#include "APIInput.h"
#include "COMPtr.h"
#include "VynSwitcherVideoAPI.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QVector>

class CameraControlMonitorModel : public QObject {
    Q_OBJECT
public:
    CameraControlMonitorModel(IVynSwitcher* switcher, QObject* parent = nullptr);
    ~CameraControlMonitorModel() override;

    bool hasAuxOutput() const { return bool(m_previewOutput); }
    bool isAuxIndexValid(int index) const { return index >= 0 && index < m_auxCount; }
    int cameraCount() const { return m_cameraIds.size(); }
    // False for a camera the preview output cannot show (or an index out of range).
    bool isCameraRoutable(int cameraIndex) const;

signals:
    void previewOutputAuxChanged(int auxIndex);
    void previewCameraChanged(int cameraIndex);
    void cameraOnAirChanged(int cameraIndex, bool isOnAir);
    void cameraNameChanged(int cameraIndex, QString name);

public slots:
    void flush();
    void setPreviewCamera(int cameraIndex);
    void setPreviewOutputAux(int auxIndex);
    void onAuxInputSourceChanged(VynSwitcherInputId inputId);
    void onInputShortNameChanged(QString shortName);
    void onInputProgramTalliedChanged(bool isTallied);

private:
    int cameraOfSender() const;

    COMPtr<IVynSwitcher> m_switcher;
    int m_auxCount = 0;
    COMPtr<IVynSwitcherInputAux> m_previewOutput;
    int m_previewOutputId = -1; // an input id, -1 when none is bound
    QSharedPointer<APIInputAuxCallback> m_previewOutputCallback;
    QVector<VynSwitcherInputId> m_cameraIds;
    QVector<bool> m_routable; // per camera: the bound output can show it
    QList<QSharedPointer<APIInput>> m_cameraInputs;
};
