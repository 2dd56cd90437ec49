// The process-wide model of camera control. For the connected switcher it holds one lens model
// and one colour model per external input (camera index = ordinal among the external inputs,
// device = index + 1), the camera list decided by the stored panel-button mappings (rebuilt 15 ms
// after a burst of mapping changes), the selected camera (routed to the camera preview output
// through the monitor model), the copy buffer of camera settings, and the routing of the external
// colour-grading panel's input to the selected camera.
//
// Main thread only; the panel controller's signals arrive queued. A switcher whose camera models
// cannot be built (no private interface or product id) leaves camera control empty.
#pragma once

#include "APICameraControl.h"
#include "COMPtr.h"
#include "CameraControlColourModel.h"
#include "CameraControlMonitorModel.h"
#include "CameraControlVynModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>

#include <chrono>

class QThread;
class QuillonPanelAPIController;

class CameraControlModel : public QObject {
    Q_OBJECT
public:
    static CameraControlModel* getInstance();
    // The instance getInstance() made, or null when none has been made.
    static CameraControlModel* existingInstance();

    // `parent` null: no owner. Tests create their own (without the panel, or with a shorter time
    // during which a new panel's input is ignored); the program uses getInstance().
    explicit CameraControlModel(QObject* parent = nullptr, bool connectPanel = true,
                                std::chrono::milliseconds panelIgnoreInput = std::chrono::milliseconds(1000));
    ~CameraControlModel() override;

    void setSwitcher(IVynSwitcher* switcher);
    // Whether the model holds this switcher, its camera list is built and every listed camera
    // reports the settings the model sent it.
    bool camerasReported(IVynSwitcher* switcher) const;

    QSharedPointer<CameraControlVynModel> getVynModelAtIndex(int index) const;
    QSharedPointer<CameraControlColourModel> getColourModelAtIndex(int index) const;
    QSharedPointer<CameraControlColourModel> getSelectedColourModel() const;
    QList<QSharedPointer<CameraControlCameraModel>> cameraList() const { return m_cameraList; }
    CameraControlCameraModel* selectedCamera() const { return m_selected; }
    CameraControlMonitorModel* monitorModel() const { return m_monitor.data(); }
    QuillonPanelAPIController* panelController() const { return m_panel; }

    bool copyBufferHasContent() const { return m_copyBufferHasContent; }
    void setCopyBufferHasContent(bool hasContent);

    // One four-character code, "mxqe".
    static const QList<uint32_t> kSupportedPanels;

public slots:
    void flushCameraList();
    void flush();
    void copySettings(int srcIndex);
    void pasteSettings(int destIndex);
    void pasteSettingsToAll();

signals:
    void cameraListChanged(QList<QSharedPointer<CameraControlCameraModel>> list);
    void copyBufferHasContentChanged(bool hasContent);

protected slots:
    void onPanelContrastChangedIncremental(double delta);
    void onPanelIrisChangedIncremental(double delta);
    void onPanelSaturationChangedIncremental(double delta);
    void onPanelHueChangedIncremental(double delta);
    void onPanelLumaMixChangedIncremental(double delta);
    void onPanelLiftAdjustChangedRGBYIncremental(double deltaR, double deltaG, double deltaB, double deltaY);
    void onPanelGammaAdjustChangedRGBYIncremental(double deltaR, double deltaG, double deltaB, double deltaY);
    void onPanelGainAdjustChangedRGBYIncremental(double deltaR, double deltaG, double deltaB, double deltaY);
    void onPanelLiftAdjustChangedIncremental(double deltaY, double deltaCb, double deltaCr);
    void onPanelGammaAdjustChangedIncremental(double deltaY, double deltaCb, double deltaCr);
    void onPanelGainAdjustChangedIncremental(double deltaY, double deltaCb, double deltaCr);
    void onPanelResetLift(bool resetRGB, bool resetY);
    void onPanelResetGamma(bool resetRGB, bool resetY);
    void onPanelResetGain(bool resetRGB, bool resetY);
    void onPanelResetContrast();
    void onPanelResetHue();
    void onPanelResetSaturation();
    void onPanelResetLumaMix();
    void onPanelSelectNextCameraLeft();
    void onPanelSelectNextCameraRight();
    void onModelSelected(bool selected);

private:
    void connectToPanel(std::chrono::milliseconds ignoreInput);
    void selectCamera(int index);
    void clearSwitcher(bool announce);
    CameraControlColourModel* selectedColour() const;

    struct CopyBuffer {
        int8_t gainDb = 0;
        double ndFilter = 0;
        int16_t whiteBalance = 0, tint = 0;
        int32_t exposure = 0;
        double lift[4] = {}, gamma[4] = {}, gain[4] = {}, offset[4] = {};
        double pivot = 0, adjust = 0;
        double lumaMix = 0;
        double hue = 0, saturation = 0;
    };

    COMPtr<IVynSwitcher> m_switcher;
    QSharedPointer<APICameraControl> m_api;
    QSharedPointer<CameraControlMonitorModel> m_monitor;
    QList<QSharedPointer<CameraControlVynModel>> m_lensModels;
    QList<QSharedPointer<CameraControlColourModel>> m_colourModels;
    CameraControlCameraModel* m_selected = nullptr;
    QList<QSharedPointer<CameraControlCameraModel>> m_cameraList;
    QTimer m_rebuildTimer;
    bool m_copyBufferHasContent = false;
    CopyBuffer m_copyBuffer;
    bool m_flushing = false;
    QuillonPanelAPIController* m_panel = nullptr;
    QThread* m_panelThread = nullptr;

    static QPointer<CameraControlModel> s_instance;
};
