// The menu bar's "Record" and "Stream" menus: start and stop the switcher's recorder and live
// stream (items enabled from the reported states), the recorder's two options, the Display
// Status switches of the footer indicators, and the operator's streaming-service files: import
// of a chosen XML file into the per-user streaming folder (numbered when the name is taken) and
// removal of all imported files, which the catalogue's lists hear of. Main thread only.
#pragma once

#include "APIRecordAV.h"
#include "APIStreamRTMP.h"

#include <QMenu>
#include <QString>

class FileDialog;
class IVynSwitcher;
class QAction;
class QMainWindow;

class RecordMenu : public QMenu {
    Q_OBJECT
public:
    explicit RecordMenu(QWidget* parent);
    ~RecordMenu() override;

    void setSwitcher(IVynSwitcher* switcher);

    QAction* startAction() const { return m_start; }
    QAction* stopAction() const { return m_stop; }
    QAction* displayStatusAction() const { return m_displayStatus; }
    QAction* recordInAllCamerasAction() const { return m_recordInAllCameras; }
    QAction* isoRecordAllInputsAction() const { return m_isoRecordAll; }

public slots:
    void onUserStartRecord();
    void onUserStopRecord();
    void onUserSetDisplayStatus();
    void onUserSetRecordInAllCameras();
    void onUserSetRecordAllISOInputs();
    void onRecordingStatusChanged(VynSwitcherRecordAVState state, VynSwitcherRecordAVError error);
    void onRecordDisplayStatusChanged(bool on);
    void onRecordInAllCamerasChanged(bool on);
    void onRecordAllISOInputsChanged(bool on);

private:
    void refresh();

    APIRecordAV m_recorder;
    QAction* m_start;
    QAction* m_stop;
    QAction* m_displayStatus;
    QAction* m_recordInAllCameras;
    QAction* m_isoRecordAll;
};

class StreamMenu : public QMenu {
    Q_OBJECT
public:
    StreamMenu(QMainWindow* mainWindow, QWidget* parent);
    ~StreamMenu() override;

    void setSwitcher(IVynSwitcher* switcher);
    // Closes an open import dialog and forgets it.
    void cleanUp();

    // Copies the file into the per-user streaming folder and imports it; false on every failure,
    // with importError() saying why. A file that fails is not kept in the folder.
    bool importStreamingXML(const QString& directory, const QString& filePath);
    const QString& importError() const { return m_importError; }

    QAction* startAction() const { return m_start; }
    QAction* stopAction() const { return m_stop; }
    QAction* displayStatusAction() const { return m_displayStatus; }
    QAction* loadSettingsAction() const { return m_load; }
    QAction* removeImportedAction() const { return m_removeImported; }
    FileDialog* openImportDialog() const { return m_importDialog; }

signals:
    void streamingServiceImported(QString platform);

public slots:
    void onUserStartStream();
    void onUserStopStream();
    void onUserSetDisplayStatus();
    void onUserLoadStreamingSettings();
    void onUserRemoveAllImportedStreamingSettings();
    void onStreamingStatusChanged(VynSwitcherStreamRTMPState state, VynSwitcherStreamRTMPError error);
    void onStreamDisplayStatusChanged(bool on);

private:
    QMainWindow* m_mainWindow;
    APIStreamRTMP m_stream;
    QAction* m_start;
    QAction* m_stop;
    QAction* m_displayStatus;
    QAction* m_load;
    QAction* m_removeImported;
    FileDialog* m_importDialog = nullptr;
    QString m_importError;
};
