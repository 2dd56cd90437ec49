// The control program's persistent preferences: a typed layer over the native per-user store.
// Every getter reads the store with a fallback, so an empty store behaves like a fresh
// installation; some setters emit change signals so that open views follow.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

class QMainWindow;

struct ProductButtonMapping {
    uint32_t productCode; // the switcher's four-character model code
    int32_t buttonCount;  // mappable panel buttons
};

// One row per switcher model with mappable panel buttons, in model-number order.
extern const ProductButtonMapping kProductList[23];

extern const QString kDefaultAddress;     // "192.168.10.240"
extern const QString kCurrentTabIndexName; // "CurrentTabIndex"

namespace SidebarSettings {
extern const QString kCurrentSidebarPalleteIndexName; // "SidebarSettings_SidebarPalleteIndex"
// "SidebarSettings_PaletteName_<name>".
QString getPaletteVisibilityName(QString paletteName);
} // namespace SidebarSettings

class Settings : public QSettings {
    Q_OBJECT
public:
    static const QString kCameraModelNameNone; // "None"

    static Settings* getInstance();

    // Opens the store of organisation "Corvane Design", application "IXOR Software Control" and
    // connects the streaming catalogue. The program uses the one instance of getInstance(). A
    // damaged store file, or an entry that is no regular file (a FIFO, a device, a folder) or is
    // over 16 MiB, is kept beside it with the suffix ".damaged" (".damaged-2" and on when that
    // name is taken: an earlier kept copy stays) and the store starts empty: a store file never
    // blocks the start.
    Settings();
    ~Settings() override;

    // The name the store's damaged file was kept under at construction, once; empty otherwise.
    QString takeKeptFile();
    // Writes the changes; the first write of a run that fails is said (cannotSave), and so is the
    // next one that reaches the file after it (savedAgain).
    void sync();
    // The writes fail (said already).
    bool saveFailed() const { return m_cannotSaveSaid; }

    QString getTranslationLanguage();
    void setTranslationLanguage(const QString& language);
    QString address();
    void setAddress(const QString& address);
    static int port() { return 9910; }
    QString deviceUniqueId();
    void setDeviceUniqueId(const QString& uniqueId);

    // Panel-button mapping.
    static int getNumberOfButtonMappings(uint32_t productCode);
    int getButtonExternalInput(uint32_t productCode, int button);
    void setButtonExternalInput(uint32_t productCode, int button, int externalInput);
    QString getButtonCameraMapped(uint32_t productCode, int button);
    void setButtonCameraMapped(uint32_t productCode, int button, QString modelName, bool propagate);

    static QString makeKey(uint32_t productCode, int button);
    static QString makeCameraMappingKey(uint32_t productCode, int button);
    static QString makeMappedCameraModelName(uint32_t productCode, int button);
    static QString makeCameraPreviewOutputAuxKey(uint32_t productCode);
    static QString makeUpstreamKeySizeLinkKey(uint32_t productCode);

    int getCameraPreviewOutputAux(uint32_t productCode);
    void setCameraPreviewOutputAux(uint32_t productCode, int auxIndex);
    bool getUpstreamKeySizeLink(uint32_t productCode);
    void setUpstreamKeySizeLink(uint32_t productCode, bool linked);

    // Local capture: false, with the outputs untouched, when no capture device was ever stored.
    bool getCaptureSettings(QString& deviceName, uint32_t& videoMode, int& quality, QString& folder,
                            QString& projectName, int& formatIndex, bool& captureVideo, bool& captureTimeLine);
    void setCaptureSettings(const QString& deviceName, uint32_t videoMode, int quality, const QString& folder,
                            const QString& projectName, int formatIndex, bool captureVideo, bool captureTimeLine);
    // The stored capture device's persistent id, which tells two devices of one name apart; 0 when
    // none was stored (settings written before it was kept, or a device without one).
    uint32_t getCaptureDevicePersistentId();
    void setCaptureDevicePersistentId(uint32_t id);
    // The take being written, kept from its start to its end so that the next start finds a take the
    // program's end cut even without its journal, and why its journal failed (empty while it did
    // not). Written at once.
    QString getTakeInProgress(QString& journalTrouble);
    void setTakeInProgress(const QString& file, const QString& journalTrouble = QString());
    // The takes whose journal was kept (not mended yet, or their folder gone), each start looking at
    // every one whatever the capture folder is then, until its journal goes. Written at once.
    QStringList getKeptTakes();
    void setKeptTakes(const QStringList& files);
    // Of those, the takes cut while the program ran (their file or folder gone, or not finished),
    // not by the program's end.
    QStringList getTakesCutWhileWritten();
    void setTakesCutWhileWritten(const QStringList& files);

    bool isABMode();
    void setIsABMode(bool enabled);
    bool getMidiEnabled();
    void setMidiEnabled(bool enabled);
    bool getStreamDisplayStatus();
    void setStreamDisplayStatus(bool visible);
    bool getRecordDisplayStatus();
    void setRecordDisplayStatus(bool visible);

    void saveWindowGeometry(const QMainWindow* window);
    bool restoreWindowGeometry(QMainWindow* window);

    int getCurrentSidebarPalletIndex();
    void setCurrentSidebarPalletIndex(int index);
    bool getPaletteVisibility(const QString& paletteName);
    void setPaletteVisibility(const QString& paletteName, bool visible);
    int getCurrentTabIndex();
    void setCurrentTabIndex(int index);
    QString getStreamQualityProfileName();
    void setStreamQualityProfileName(const QString& name);

    // Folders.
    QString getMediaPath();
    void setMediaPath(const QString& path);
    QString getProfilePath();
    void setProfilePath(const QString& path);
    QStringList getFavourites();
    void setFavourites(const QStringList& favourites);

    // Clears `v` when it names a folder that does not exist.
    static void validatePath(QVariant& v);
    // The example-graphics folder shipped with the program, when it is there.
    bool exampleGraphicsPath(QString& out);
    QString homePath();
    // The form of a path the file browser shows (unchanged here: no volume aliases).
    static QString pathForFileBrowser(const QString& path);

public slots:
    bool getProfileAutosave();
    void setProfileAutosave(bool enabled);

signals:
    void buttonExternalInputChanged(int buttonIndex);
    void buttonCameraMappedChanged(int buttonIndex);
    void isABModeChanged(bool abModeEnabled);
    void cameraPreviewOutputAuxChanged(int auxIndex);
    void upstreamKeySizeLinkChanged(bool linkEnabled);
    void midiEnabledChanged(bool enabled);
    void streamDisplayStatusChanged(bool visible);
    void recordDisplayStatusChanged(bool visible);
    void streamingSettingsChanged();
    // The store's file (named) cannot be written: changes of this run are not kept.
    void cannotSave(const QString& file);
    // After cannotSave, the store's file took a write again: the changes are kept.
    void savedAgain(const QString& file);

protected:
    bool event(QEvent* event) override;

private:
    // writeDue: the check follows the store's own update request, which writes pending changes.
    void checkWritten(bool writeDue);

    QVariant read(const QString& key) { return value(key, QVariant()); }
    // Stores a list, or removes its key when it is empty, and writes it out.
    void setList(const QString& key, const QStringList& values);
    // A file the store cannot read is moved aside under the first free kept name, said once, and the store
    // starts with defaults; its values are never written over.
    void keepDamagedFile();

    // The file as it was when its write failed: a write that reaches it replaces it.
    QString fileStamp() const;

    QString m_keptFile;
    bool m_cannotSaveSaid = false;
    QString m_failedStamp;
    bool m_writtenAgain = false;
    // The file as the last write seen to reach it left it.
    QString m_writtenStamp;
};
