/*
 * Keeps the program's settings in one QSettings object, built on the first getInstance().
 * Construction moves unusable files out of the way, starts afresh if the settings file is damaged,
 * then loads the streaming catalogue and listens for its changes. Many setters emit a signal after
 * storing, so a slot already reads the new value. Writes leave through sync() or Qt's update
 * request, and both end in checkWritten(), which tells when saving fails and when it works again.
 * Panel buttons have keys per product, and changing one button's input or camera can bring cameras
 * on the same input into line.
 */
#include "Settings.h"

#include "CameraCapabilities.h"
#include "PlatformPaths.h"
#include "SettingsFiles.h"
#include "StreamingSettings.h"
#include "VynProducts.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

namespace {

constexpr uint32_t code(const char (&s)[5]) { return VynProducts::FourCC(s); }

const QString kKeyTranslationLanguage = QStringLiteral("translationLanguage");
const QString kKeyIpAddress = QStringLiteral("ipAddress");
const QString kKeyDeviceUniqueId = QStringLiteral("DeviceUniqueId");
const QString kKeyCaptureDeviceName = QStringLiteral("captureDeviceName");
const QString kKeyCaptureVideoMode = QStringLiteral("captureIxorVideoMode");
const QString kKeyCaptureQuality = QStringLiteral("captureQuality");
const QString kKeyCaptureFolder = QStringLiteral("captureFolder");
const QString kKeyCaptureProjectName = QStringLiteral("captureProjectName");
const QString kKeyCaptureFormatIndex = QStringLiteral("captureFormatIndex");
const QString kKeyCaptureVideo = QStringLiteral("captureVideo");
const QString kKeyCaptureTimeLine = QStringLiteral("captureTimeLine");
const QString kKeyCaptureDevicePersistentId = QStringLiteral("captureDevicePersistentId");
const QString kKeyTakeInProgress = QStringLiteral("captureTakeInProgress");
const QString kKeyTakeJournalTrouble = QStringLiteral("captureTakeJournalTrouble");
const QString kKeyKeptTakes = QStringLiteral("captureKeptTakes");
const QString kKeyTakesCutWhileWritten = QStringLiteral("captureTakesCutWhileWritten");
const QString kKeyABMode = QStringLiteral("isABMode");
const QString kKeyWindowGeometry = QStringLiteral("windowGeometry");
const QString kKeyMediaPath = QStringLiteral("mediaPath");
const QString kKeyMediaFavourites = QStringLiteral("mediaFavourites");
const QString kKeyProfilePath = QStringLiteral("profilePath");
const QString kKeyProfileAutosave = QStringLiteral("profileAutosave");
const QString kKeyMidiEnabled = QStringLiteral("midiEnabled");
const QString kKeyStreamDisplayStatus = QStringLiteral("streamDisplayStatus");
const QString kKeyRecordDisplayStatus = QStringLiteral("recordDisplayStatus");
const QString kKeyStreamQualityProfileName = QStringLiteral("streamQualityProfileName");

// The code is written as a signed number, so one with its top bit set gets a minus sign:
// 0xFFFFFFFF gives "-1". Printing it unsigned would miss values already stored under such keys.
QString productKey(uint32_t productCode) { return QString::number(static_cast<int32_t>(productCode), 10); }

QString buttonKey(uint32_t productCode, int button, const char* suffix)
{
    // For product key 123, button 4 and the suffix cameraMapped this gives
    // switcher123button4cameraMapped; an empty suffix gives the key of the button's input.
    return QStringLiteral("switcher%1button%2%3").arg(productKey(productCode)).arg(button).arg(QLatin1String(suffix));
}

QString genericCameraModelName()
{
    return QString::fromUtf8(CameraControl::kCameraCapabilites.at(CameraControl::kVynCameraTypeGeneric).fullName);
}

} // namespace

// Model-number order of the product table; the larger consoles carry more panel buttons.
const ProductButtonMapping kProductList[23] = {
    {code("IXs1"), 10}, {code("IXs2"), 10}, {code("IXs4"), 10}, {code("IXp1"), 10}, {code("IXp2"), 10},
    {code("IXp4"), 20}, {code("IXt1"), 10}, {code("IXt2"), 10}, {code("IXc1"), 10}, {code("IXc2"), 20},
    {code("IXc4"), 40}, {code("IXb1"), 10}, {code("IXb2"), 20}, {code("IXm1"), 10}, {code("IXm2"), 10},
    {code("IXm3"), 10}, {code("IXe1"), 10}, {code("IXe2"), 10}, {code("IXe4"), 20}, {code("IXr1"), 10},
    {code("IXr2"), 10}, {code("IXr4"), 10}, {code("IXr8"), 40},
};

const QString kDefaultAddress = QStringLiteral("192.168.10.240");
const QString kCurrentTabIndexName = QStringLiteral("CurrentTabIndex");
const QString Settings::kCameraModelNameNone = QStringLiteral("None");

namespace SidebarSettings {
const QString kCurrentSidebarPalleteIndexName = QStringLiteral("SidebarSettings_SidebarPalleteIndex");
QString getPaletteVisibilityName(QString paletteName)
{
    // The two-argument arg() fills both places in one pass, so a % sequence inside a palette name
    // is not taken for a placeholder.
    return QStringLiteral("%1_%2").arg(QStringLiteral("SidebarSettings_PaletteName"), paletteName);
}
} // namespace SidebarSettings

Settings* Settings::getInstance()
{
    // The first call must come after the string constants of this source are set up, since the
    // constructor reads them; a call from a static object elsewhere could come too early.
    static Settings instance;
    return &instance;
}

namespace {

const QString kOrganisation = QStringLiteral("Corvane Design");
const QString kApplication = QStringLiteral("IXOR Software Control");

// The store reads its files when it is made: an entry in place of one of the user's store files
// (the program's own and the organisation's) that would block it or never end is moved aside
// first. The store's own file, when it had to be moved, is named in s_keptAtStart.
QString s_keptAtStart;
const QString& organisationAfterCheckingFiles()
{
    const QStringList files = SettingsFiles::userFiles(kOrganisation, kApplication);
    // Relies on userFiles() listing the store's own file first; when only others were moved,
    // value() gives an empty string.
    s_keptAtStart = SettingsFiles::setAsideUnreadable(files, "ixor-control").value(files.first());
    return kOrganisation;
}

} // namespace

// Evaluating the base class argument runs the file check, the only point ahead of QSettings
// opening its files. No member exists yet, so the result waits in s_keptAtStart.
Settings::Settings() : QSettings(organisationAfterCheckingFiles(), kApplication)
{
    m_keptFile.swap(s_keptAtStart);
    keepDamagedFile();
    Streaming::Settings& catalogue = Streaming::Settings::getInstance();
    catalogue.importFromFile(QStringLiteral("%1/%2")
                                 .arg(QString::fromStdString(Streaming::getAppStreamingDir()),
                                      QString::fromStdString(Streaming::getSettingsFileName()))
                                 .toStdString(),
                             Streaming::Settings::kImportApplicationFile);

    const QDir userDir(QString::fromStdString(Streaming::getUserStreamingDir()));
    if (userDir.exists()) {
        QFileInfoList files = userDir.entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Time);
        // QDir::Time lists the newest first; the oldest is imported first.
        std::reverse(files.begin(), files.end());
        for (const QFileInfo& f : files)
            if (!catalogue.importFromFile(f.absoluteFilePath().toStdString(), Streaming::Settings::kImportUserFile))
                qWarning("ixor-control: the streaming list %s is not read: %s",
                         qPrintable(QDir::toNativeSeparators(f.absoluteFilePath())), catalogue.lastImportError().c_str());
    }

    // The catalogue may hold the callback longer than this object lives; the QPointer is null by
    // then and the call does nothing.
    QPointer<Settings> self(this);
    std::function<void()> callback = [self] {
        if (Settings* s = self.data())
            emit s->streamingSettingsChanged();
    };
    // Installed after the imports, so loading the lists at start emits no
    // streamingSettingsChanged().
    catalogue.swapChangeCallback(callback);
}

Settings::~Settings() = default;

namespace {

// The store writes its file as text with every control character escaped: one that holds other
// control bytes (a binary file) is no store file, even where the reader takes it without an error.
bool holdsControlBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    char buffer[65536];
    for (;;) {
        const qint64 n = f.read(buffer, sizeof buffer);
        if (n <= 0)
            return false;
        for (qint64 i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(buffer[i]);
            // Tab, line feed and carriage return are ordinary text and bytes from 0x80 up pass; a
            // single zero byte, for one, is enough to fail the file.
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
                return true;
        }
    }
}

} // namespace

void Settings::keepDamagedFile()
{
    const QString file = fileName();
    if (status() != QSettings::FormatError && !holdsControlBytes(file))
        return;
    // Kept under a name of its own beside earlier kept copies; the settings file itself is then free.
    const QString kept = SettingsFiles::moveAside(file);
    // The damaged file is still in place here, so returning avoids the clear() and sync() below,
    // which would write over it.
    if (kept.isEmpty()) {
        qWarning("ixor-control: the settings file %s cannot be read and cannot be kept aside; it is left as it is",
                 qPrintable(QDir::toNativeSeparators(file)));
        return;
    }
    qWarning("ixor-control: the settings file %s cannot be read; it is kept as %s and the settings start afresh",
             qPrintable(QDir::toNativeSeparators(file)), qPrintable(QDir::toNativeSeparators(kept)));
    m_keptFile = kept;
    // Drops whatever was read from the damaged file, so that none of it goes into the new one.
    clear();
    sync();
}

QString Settings::takeKeptFile()
{
    // The name is handed out once; a second call gets an empty string.
    QString kept;
    kept.swap(m_keptFile);
    return kept;
}

void Settings::sync()
{
    // QSettings::sync() is not virtual: a call through a QSettings pointer skips the check below.
    QSettings::sync();
    // False, because an explicit sync may have had nothing to write, and an unchanged file then
    // proves no failure.
    checkWritten(false);
}

bool Settings::event(QEvent* event)
{
    // The store writes its changes on an update request of its own.
    const bool update = event->type() == QEvent::UpdateRequest;
    // The write happens inside this call, so the check has to come after it.
    const bool handled = QSettings::event(event);
    if (update)
        checkWritten(true);
    return handled;
}

// Identifies one state of the settings file by device, inode, modification time and size, so that
// a replaced or rewritten file compares unequal. Empty when there is no regular file.
QString Settings::fileStamp() const
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName()).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    // Device 8, inode 77, time 100 s and 5 ns, size 640 give 8:77:100.5:640. The part after the
    // dot is a plain count of nanoseconds; the text is only compared, not read back.
    return QStringLiteral("%1:%2:%3.%4:%5")
        .arg(qulonglong(st.st_dev))
        .arg(qulonglong(st.st_ino))
        .arg(qlonglong(st.st_mtim.tv_sec))
        .arg(qlonglong(st.st_mtim.tv_nsec))
        .arg(qlonglong(st.st_size));
}

// Tells of a change between failing and working, not of each attempt. With stamps A, B and C: the
// first access error at A emits cannotSave(), and further checks at A stay silent. A file at B
// emits savedAgain(). After that a step to C is one more success, while a due write that leaves B
// in place emits cannotSave() again and waits for a stamp other than B.
void Settings::checkWritten(bool writeDue)
{
    // The access error stays once met, also after the file took a later write: that write is
    // seen as the file replaced (a new file, a new time). Once written again, a due write that
    // leaves the file as it was is a new failure.
    if (status() != QSettings::AccessError)
        return;
    const QString stamp = fileStamp();
    if (m_cannotSaveSaid) {
        if (stamp.isEmpty() || stamp == m_failedStamp)
            return;
        m_cannotSaveSaid = false;
        m_writtenAgain = true;
        m_writtenStamp = stamp;
        qInfo("ixor-control: the settings are saved again to %s", qPrintable(QDir::toNativeSeparators(fileName())));
        emit savedAgain(QDir::toNativeSeparators(fileName()));
        return;
    }
    if (m_writtenAgain) {
        if (!stamp.isEmpty() && stamp != m_writtenStamp) {
            m_writtenStamp = stamp;
            return;
        }
        // No write was due, so an unchanged file says nothing either way.
        if (!writeDue)
            return;
    }
    m_cannotSaveSaid = true;
    // Empty when the file does not exist; the first file to appear then counts as saved again.
    m_failedStamp = stamp;
    qWarning("ixor-control: the settings cannot be saved to %s", qPrintable(QDir::toNativeSeparators(fileName())));
    emit cannotSave(QDir::toNativeSeparators(fileName()));
}

QString Settings::getTranslationLanguage() { return read(kKeyTranslationLanguage).toString(); }
void Settings::setTranslationLanguage(const QString& language) { setValue(kKeyTranslationLanguage, language); }

QString Settings::address()
{
    const QVariant v = read(kKeyIpAddress);
    return v.isValid() ? v.toString() : kDefaultAddress;
}
void Settings::setAddress(const QString& address) { setValue(kKeyIpAddress, address); }

QString Settings::deviceUniqueId() { return read(kKeyDeviceUniqueId).toString(); }
void Settings::setDeviceUniqueId(const QString& uniqueId) { setValue(kKeyDeviceUniqueId, uniqueId); }

// ---- Panel-button mapping ------------------------------------------------------------------

int Settings::getNumberOfButtonMappings(uint32_t productCode)
{
    for (const ProductButtonMapping& row : kProductList)
        if (row.productCode == productCode)
            return row.buttonCount;
    // An unlisted product has no buttons, so loops over its mappings do nothing.
    return 0;
}

QString Settings::makeKey(uint32_t productCode, int button) { return buttonKey(productCode, button, ""); }
QString Settings::makeCameraMappingKey(uint32_t productCode, int button)
{
    return buttonKey(productCode, button, "cameraMapped");
}
QString Settings::makeMappedCameraModelName(uint32_t productCode, int button)
{
    return buttonKey(productCode, button, "mappedCameraModelName");
}
QString Settings::makeCameraPreviewOutputAuxKey(uint32_t productCode)
{
    return QStringLiteral("switcher%1cameraPreviewOutputAux").arg(productKey(productCode));
}
QString Settings::makeUpstreamKeySizeLinkKey(uint32_t productCode)
{
    return QStringLiteral("switcher%1upstreamKeySizeLink").arg(productKey(productCode));
}

int Settings::getButtonExternalInput(uint32_t productCode, int button)
{
    const QVariant v = read(makeKey(productCode, button));
    bool ok = false;
    const int input = v.toInt(&ok);
    // A button without a usable stored number stands for the input of its own index: button 3
    // gives 3. A stored -1 is a valid number and means no input.
    return (v.isValid() && ok) ? input : button;
}

void Settings::setButtonExternalInput(uint32_t productCode, int button, int externalInput)
{
    // Compares with the effective input: setting button 3 to input 3 while nothing is stored
    // writes no key and emits nothing.
    if (getButtonExternalInput(productCode, button) == externalInput)
        return;
    setValue(makeKey(productCode, button), externalInput);
    // Slots run before the camera model below is brought into line; a change of that is announced
    // by buttonCameraMappedChanged().
    emit buttonExternalInputChanged(button);

    // Without an input there is no camera either; other buttons keep theirs, so nothing is
    // propagated.
    if (externalInput == -1) {
        setButtonCameraMapped(productCode, button, kCameraModelNameNone, false);
        return;
    }
    // The button takes over the camera of the first other button on the same input. If button 2
    // moves to input 5 and button 7 is there with model X, button 2 gets X; with no such button it
    // keeps its own model.
    const int count = getNumberOfButtonMappings(productCode);
    for (int i = 0; i < count; ++i) {
        if (i == button)
            continue;
        if (getButtonExternalInput(productCode, i) == externalInput) {
            setButtonCameraMapped(productCode, button, getButtonCameraMapped(productCode, i), false);
            return;
        }
    }
}

QString Settings::getButtonCameraMapped(uint32_t productCode, int button)
{
    // Both defaults matter: a button with nothing stored counts as mapped to the generic model,
    // and a flag stored as false hides whatever model name is stored.
    if (!value(makeCameraMappingKey(productCode, button), true).toBool())
        return kCameraModelNameNone;
    return value(makeMappedCameraModelName(productCode, button), genericCameraModelName()).toString();
}

void Settings::setButtonCameraMapped(uint32_t productCode, int button, QString modelName, bool propagate)
{
    if (getButtonCameraMapped(productCode, button) == modelName)
        return;
    bool mapped = modelName != kCameraModelNameNone;
    const int input = getButtonExternalInput(productCode, button);
    // Any model asked for is replaced by None while the button has no input.
    if (input == -1) {
        modelName = kCameraModelNameNone;
        mapped = false;
    }
    // Flag and name are both stored before the signal, as getButtonCameraMapped() combines the
    // two.
    setValue(makeCameraMappingKey(productCode, button), mapped);
    setValue(makeMappedCameraModelName(productCode, button), modelName);
    emit buttonCameraMappedChanged(button);

    if (!propagate)
        return;
    const int count = getNumberOfButtonMappings(productCode);
    for (int i = 0; i < count; ++i) {
        if (i == button)
            continue;
        // The inner call has propagation off, so it goes one level deep and cannot circle between
        // buttons on one input. Buttons already on the model are left out and get no signal.
        if (getButtonExternalInput(productCode, i) == input && getButtonCameraMapped(productCode, i) != modelName)
            setButtonCameraMapped(productCode, i, modelName, false);
    }
}

// ---- Per-switcher values -------------------------------------------------------------------

int Settings::getCameraPreviewOutputAux(uint32_t productCode)
{
    return value(makeCameraPreviewOutputAuxKey(productCode), -1).toInt();
}

void Settings::setCameraPreviewOutputAux(uint32_t productCode, int auxIndex)
{
    setValue(makeCameraPreviewOutputAuxKey(productCode), auxIndex);
    emit cameraPreviewOutputAuxChanged(auxIndex);
}

bool Settings::getUpstreamKeySizeLink(uint32_t productCode)
{
    return value(makeUpstreamKeySizeLinkKey(productCode), true).toBool();
}

void Settings::setUpstreamKeySizeLink(uint32_t productCode, bool linked)
{
    setValue(makeUpstreamKeySizeLinkKey(productCode), linked);
    emit upstreamKeySizeLinkChanged(linked);
}

// ---- Local capture -------------------------------------------------------------------------

bool Settings::getCaptureSettings(QString& deviceName, uint32_t& videoMode, int& quality, QString& folder,
                                  QString& projectName, int& formatIndex, bool& captureVideo,
                                  bool& captureTimeLine)
{
    const QVariant vDevice = read(kKeyCaptureDeviceName);
    const QVariant vMode = read(kKeyCaptureVideoMode);
    const QVariant vQuality = read(kKeyCaptureQuality);
    const QVariant vFolder = read(kKeyCaptureFolder);
    const QVariant vProject = read(kKeyCaptureProjectName);
    const QVariant vFormat = read(kKeyCaptureFormatIndex);
    const QVariant vTimeLine = read(kKeyCaptureTimeLine);
    // The device name decides whether settings were ever stored; without it the caller's variables
    // stay untouched. Other missing entries come out as 0, empty or false.
    if (!vDevice.isValid())
        return false;
    deviceName = vDevice.toString();
    videoMode = vMode.toUInt();
    quality = vQuality.toInt();
    folder = vFolder.toString();
    projectName = vProject.toString();
    formatIndex = vFormat.toInt();
    captureVideo = true;
    // The INI file keeps booleans as the text "true", which converts to no integer.
    captureTimeLine = vTimeLine.toBool();
    return true;
}

void Settings::setCaptureSettings(const QString& deviceName, uint32_t videoMode, int quality, const QString& folder,
                                  const QString& projectName, int formatIndex, bool captureVideo,
                                  bool captureTimeLine)
{
    setValue(kKeyCaptureVideoMode, videoMode);
    setValue(kKeyCaptureDeviceName, deviceName);
    setValue(kKeyCaptureQuality, quality);
    setValue(kKeyCaptureFolder, folder);
    setValue(kKeyCaptureProjectName, projectName);
    setValue(kKeyCaptureFormatIndex, formatIndex);
    setValue(kKeyCaptureVideo, captureVideo);
    setValue(kKeyCaptureTimeLine, captureTimeLine);
}

uint32_t Settings::getCaptureDevicePersistentId() { return read(kKeyCaptureDevicePersistentId).toUInt(); }

void Settings::setCaptureDevicePersistentId(uint32_t id) { setValue(kKeyCaptureDevicePersistentId, id); }

QString Settings::getTakeInProgress(QString& journalTrouble)
{
    journalTrouble = read(kKeyTakeJournalTrouble).toString();
    return read(kKeyTakeInProgress).toString();
}

void Settings::setTakeInProgress(const QString& file, const QString& journalTrouble)
{
    // An empty file name ends the take: both entries go together, so no trouble text outlives its
    // take.
    if (file.isEmpty()) {
        remove(kKeyTakeInProgress);
        remove(kKeyTakeJournalTrouble);
    } else {
        setValue(kKeyTakeInProgress, file);
        // Removes the text of an earlier take, which would otherwise be read as belonging to this
        // one.
        if (journalTrouble.isEmpty())
            remove(kKeyTakeJournalTrouble);
        else
            setValue(kKeyTakeJournalTrouble, journalTrouble);
    }
    // Written at once; left to the update request, the entry would be lost if the program died
    // before it.
    sync();
}

QStringList Settings::getKeptTakes() { return read(kKeyKeptTakes).toStringList(); }

void Settings::setKeptTakes(const QStringList& files) { setList(kKeyKeptTakes, files); }

QStringList Settings::getTakesCutWhileWritten() { return read(kKeyTakesCutWhileWritten).toStringList(); }

void Settings::setTakesCutWhileWritten(const QStringList& files) { setList(kKeyTakesCutWhileWritten, files); }

void Settings::setList(const QString& key, const QStringList& values)
{
    // An empty list is stored as no entry, which the getters read back as an empty list.
    if (values.isEmpty())
        remove(key);
    else
        setValue(key, values);
    sync();
}

// ---- Flags, window and palette column ------------------------------------------------------

bool Settings::isABMode() { return value(kKeyABMode, false).toBool(); }
// The signal goes out even when the value is the same, so a directly connected slot must not call
// the setter again. The setters for MIDI and for the stream and record displays work alike.
void Settings::setIsABMode(bool enabled)
{
    setValue(kKeyABMode, enabled);
    emit isABModeChanged(enabled);
}

bool Settings::getMidiEnabled() { return value(kKeyMidiEnabled, true).toBool(); }
void Settings::setMidiEnabled(bool enabled)
{
    setValue(kKeyMidiEnabled, enabled);
    emit midiEnabledChanged(enabled);
}

bool Settings::getStreamDisplayStatus() { return value(kKeyStreamDisplayStatus, false).toBool(); }
void Settings::setStreamDisplayStatus(bool visible)
{
    setValue(kKeyStreamDisplayStatus, visible);
    emit streamDisplayStatusChanged(visible);
}

bool Settings::getRecordDisplayStatus() { return value(kKeyRecordDisplayStatus, false).toBool(); }
void Settings::setRecordDisplayStatus(bool visible)
{
    setValue(kKeyRecordDisplayStatus, visible);
    emit recordDisplayStatusChanged(visible);
}

bool Settings::getProfileAutosave() { return value(kKeyProfileAutosave, true).toBool(); }
void Settings::setProfileAutosave(bool enabled) { setValue(kKeyProfileAutosave, enabled); }

void Settings::saveWindowGeometry(const QMainWindow* window)
{
    if (window)
        setValue(kKeyWindowGeometry, window->saveGeometry());
}

bool Settings::restoreWindowGeometry(QMainWindow* window)
{
    const QVariant v = read(kKeyWindowGeometry);
    if (!window || !v.isValid())
        return false;
    // False as well when Qt does not accept the stored bytes.
    return window->restoreGeometry(v.toByteArray());
}

int Settings::getCurrentSidebarPalletIndex()
{
    return value(SidebarSettings::kCurrentSidebarPalleteIndexName, 0).toInt();
}
void Settings::setCurrentSidebarPalletIndex(int index)
{
    setValue(SidebarSettings::kCurrentSidebarPalleteIndexName, index);
}

bool Settings::getPaletteVisibility(const QString& paletteName)
{
    // A palette with no entry of its own counts as hidden.
    return value(SidebarSettings::getPaletteVisibilityName(paletteName), false).toBool();
}
void Settings::setPaletteVisibility(const QString& paletteName, bool visible)
{
    setValue(SidebarSettings::getPaletteVisibilityName(paletteName), visible);
}

int Settings::getCurrentTabIndex() { return value(kCurrentTabIndexName, 0).toInt(); }
void Settings::setCurrentTabIndex(int index) { setValue(kCurrentTabIndexName, index); }

QString Settings::getStreamQualityProfileName() { return read(kKeyStreamQualityProfileName).toString(); }
void Settings::setStreamQualityProfileName(const QString& name) { setValue(kKeyStreamQualityProfileName, name); }

// ---- Folders -------------------------------------------------------------------------------

void Settings::validatePath(QVariant& v)
{
    // A folder that is gone makes the variant invalid, so callers take their fallback. Only the
    // caller's copy changes: the stored path works again once the folder is back.
    if (v.isValid() && !QDir(v.toString()).exists())
        v = QVariant();
}

QString Settings::pathForFileBrowser(const QString& path) { return path; }

QString Settings::homePath() { return pathForFileBrowser(QDir::homePath()); }

bool Settings::exampleGraphicsPath(QString& out)
{
    const QString resources = QString::fromStdString(Vyn::Platform::path(Vyn::Platform::Location::Resources));
    if (resources.isEmpty())
        return false;
    QDir dir(pathForFileBrowser(resources));
    // cd() fails when the folder does not exist, and out is then left as it was.
    if (!dir.cd(QStringLiteral("Example Graphics")))
        return false;
    out = dir.absolutePath();
    return true;
}

// The order is the stored folder if it still exists, then the example graphics, then the home
// folder.
QString Settings::getMediaPath()
{
    QVariant v = read(kKeyMediaPath);
    validatePath(v);
    if (v.isValid())
        return v.toString();
    QString examples;
    return exampleGraphicsPath(examples) ? examples : homePath();
}
void Settings::setMediaPath(const QString& path) { setValue(kKeyMediaPath, path); }

QString Settings::getProfilePath()
{
    QVariant v = read(kKeyProfilePath);
    validatePath(v);
    return v.isValid() ? v.toString() : homePath();
}
void Settings::setProfilePath(const QString& path) { setValue(kKeyProfilePath, path); }

QStringList Settings::getFavourites()
{
    const QVariant v = read(kKeyMediaFavourites);
    // An emptied list is stored as one empty string: the store reads an empty list back as absent.
    if (v.type() == QVariant::String && v.toString().isEmpty())
        return QStringList();
    // A single favourite may come back as a plain string; toStringList() makes a list of one from
    // it.
    if (v.isValid())
        return v.toStringList();
    // No entry at all means no list was stored. The defaults are returned but not saved, so they
    // are worked out anew on each call until setFavourites() runs.
    QStringList list;
    const QStringList homes = QStandardPaths::standardLocations(QStandardPaths::HomeLocation);
    if (!homes.isEmpty())
        list << homes.first();
    QString examples;
    if (exampleGraphicsPath(examples))
        list << examples;
    return list;
}
void Settings::setFavourites(const QStringList& favourites)
{
    // The getter tests for a string variant, so the mark of an emptied list must stay a string and
    // not become an empty list.
    setValue(kKeyMediaFavourites, favourites.isEmpty() ? QVariant(QString(QLatin1String(""))) : QVariant(favourites));
}
