/*
 * Lets the operator choose platform, server, key and quality for a live stream, sends the choices
 * to the switcher and shows what it reports back. Names in the boxes are translated to URLs and
 * bit rates through the streaming catalogue, and reports are translated back to names. A box
 * change that emits its signal counts as an operator choice and sends commands, so code that only
 * displays a report must block the box's signals. The last reported bit rates, latency, video mode
 * and state are kept as members, since recognising a quality takes several reports together. The
 * key field keeps the real key apart from the mask it shows.
 */
#include "SidebarWidgetStreamRTMP.h"

#include "ColourPalette.h"
#include "FerryLinkModel.h"
#include "LineWidgets.h"
#include "RecordStreamMenus.h"
#include "RecordStreamMonitors.h"
#include "Settings.h"
#include "SidebarButtons.h"
#include "SidebarLabels.h"
#include "SidebarRecordStreamParts.h"
#include "SidebarWidgetStillCapture.h"
#include "StreamingSettings.h"
#include "SwitcherFont.h"
#include "VideoModes.h"
#include "VynSwitcherCodes.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// The name is display text, item data and lookup key in one. Each bit rate pair is (low, high),
// the order aggregate() returns, so the two can be compared directly.
struct StaticProfile {
    const char* name;
    StreamBitrates video;
    StreamBitrates audio;
};

// Every platform offers these besides its own; none is low latency.
const StaticProfile kStaticProfiles[] = {
    {"Quadrel High", {45000000, 70000000}, {128000, 128000}},
    {"Quadrel Medium", {25000000, 45000000}, {128000, 128000}},
    {"Quadrel Low", {12000000, 20000000}, {128000, 128000}},
};

// False until the first palette has run firstConstructionFallback, true afterwards. It is shared
// by all palettes, so a palette opened later leaves the switcher's quality as it is.
bool s_firstTime = false;

Streaming::Settings& catalogue() { return Streaming::Settings::getInstance(); }
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }
QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), int(text.size())); }

// The aggregate of one profile's configs of one resolution: video and audio (low, high).
std::pair<StreamBitrates, StreamBitrates> aggregate(const Streaming::Settings::Profile& profile,
                                                    const std::string& resolution)
{
    uint32_t videoHigh = 0, audioHigh = 0;
    // The lows start at the largest value so that the first matching config replaces them. Without
    // a match they would stay there, which the final min corrects: min(4294967295, 0) gives 0, so
    // the result is {0, 0} for video and audio. Configs of 6000000 and 9000000 give {6000000,
    // 9000000}.
    uint32_t videoLow = std::numeric_limits<uint32_t>::max(), audioLow = videoLow;
    for (const Streaming::Settings::Profile::Config& c : profile.configs) {
        if (c.resolution != resolution)
            continue;
        videoHigh = std::max(videoHigh, c.bitrate);
        videoLow = std::min(videoLow, c.bitrate);
        audioHigh = std::max(audioHigh, c.audioBitrate);
        audioLow = std::min(audioLow, c.audioBitrate);
    }
    return {{std::min(videoLow, videoHigh), videoHigh}, {std::min(audioLow, audioHigh), audioHigh}};
}

// Turns the catalogue's out_of_range into a null pointer, so callers can test for an unknown name.
// The pointer refers to the catalogue's own entry; callers look it up again each time instead of
// keeping it over a catalogue change.
const Streaming::Settings::Service* findService(const QString& name)
{
    try {
        return &catalogue().findServiceByName(utf8(name));
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

// Compares the exact UTF-8 name, case included, and returns a pointer into the service's own list,
// or null.
const Streaming::Settings::Profile* findProfile(const Streaming::Settings::Service& service, const QString& name)
{
    const std::string wanted = utf8(name);
    for (const Streaming::Settings::Profile& p : service.profiles)
        if (p.name == wanted)
            return &p;
    return nullptr;
}

// The item data carries the plain name and the text may differ from it, so selections are read and
// searched through the data.
void addNamed(SidebarWidgetComboBox* box, const QString& text, const QString& name) { box->addItem(text, name); }

// The device that advertises a dynamic service, empty when none is known.
QString deviceOf(const std::string& serviceName)
{
    for (const auto& entry : catalogue().ferryLinkModel().devices())
        if (std::find(entry.second.begin(), entry.second.end(), serviceName) != entry.second.end())
            return fromUtf8(entry.first.name);
    return QString();
}

} // namespace

// ---- key field ----------------------------------------------------------------------------------

namespace {
const QString& menuStyleSheet()
{
    // The sheet is built once and shared by every key field. The arg calls must keep their order,
    // because each fills the lowest numbered markers left: three colours take %1 to %3, the point
    // size %4, then the family and the disabled colour %5 and %6.
    static const QString kMenuBorderColour = QStringLiteral("rgb(23, 23, 23)");
    static const QString kMenuBackgroundColour = QStringLiteral("rgb(40, 40, 40)");
    static const QString kMenuItemColour = QStringLiteral("rgb(208, 208, 208)");
    static const QString kMenuItemDisabledColour = QStringLiteral("rgb(94, 94, 94)");
    static const SwitcherFont kMenuItemFont(9, 1, false);
    static const QString kStyleSheetString = QStringLiteral(
        "QMenu {border-radius: 4px; border: 1px solid %1; background-color: %2;} QMenu::item {color: %3; "
        "font-size:%4pt; font-family=\"%5\"; padding: 3px 10px 3px 10px;} QMenu::item::disabled {color: %6;}");
    static const QString sheet = kStyleSheetString.arg(kMenuBorderColour, kMenuBackgroundColour, kMenuItemColour)
                                     .arg(kMenuItemFont.pointSize())
                                     .arg(kMenuItemFont.family(), kMenuItemDisabledColour);
    return sheet;
}

QString withoutLineBreaks(QString text)
{
    // Besides the usual line feed and carriage return, rich text sources and Qt's own documents
    // use the Unicode paragraph and line separators.
    text.remove(QChar('\n'));
    text.remove(QChar('\r'));
    text.remove(QChar::ParagraphSeparator);
    text.remove(QChar::LineSeparator);
    return text;
}
} // namespace

StreamRTMPKeyTextEdit::StreamRTMPKeyTextEdit(QWidget* parent) : StyledTextEdit(parent)
{
    // Tab moves on to the next control instead of becoming part of the key.
    setTabChangesFocus(true);
    setMaximumHeight(50);
    // An undo step would restore earlier mask text, which says nothing about the characters behind
    // it, and m_key would no longer fit what is shown.
    setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setStyleSheet(menuStyleSheet());
    connect(this, &QTextEdit::textChanged, this, &StreamRTMPKeyTextEdit::onTextChanged);
}

void StreamRTMPKeyTextEdit::setKey(const QString& key)
{
    // Replaces the key without emitting editingFinished, so showing a reported key does not send
    // it back.
    m_key = withoutLineBreaks(key);
    showMask(m_key.size());
}

void StreamRTMPKeyTextEdit::showMask(int cursorPosition)
{
    // Writing the mask is itself a text change. Both the flag and the signal blocker keep
    // onTextChanged from reading it as an edit, which would replace the key with mask characters.
    m_masking = true;
    {
        const QSignalBlocker blocker(this);
        setPlainText(QString(m_key.size(), kMaskCharacter));
        QTextCursor c = textCursor();
        // The position is clamped to the key's length, as QTextCursor does not accept a position
        // beyond the end of the text.
        c.setPosition(std::max(0, std::min(cursorPosition, int(m_key.size()))));
        setTextCursor(c);
    }
    m_masking = false;
    viewport()->update();
}

void StreamRTMPKeyTextEdit::onTextChanged()
{
    if (m_masking)
        return;
    // The shown text is all mask characters but for what the edit put in, and the cursor ends
    // behind that: what follows the cursor is the key's unchanged end, what was put in runs back
    // from the cursor to the last mask character.
    const QString shown = toPlainText();
    // Example with a six-character key and X typed at position 3: shown has 7 characters and the
    // cursor is at 4, so suffix is 3. Walking back over X gives start 3, nothing is removed and X
    // is inserted. Deleting positions 2 and 3 instead leaves 4 characters with the cursor at 2:
    // suffix is 2, start is 2, and the two key characters between them are removed.
    const int oldSize = m_key.size();
    const int newSize = shown.size();
    const int cursor = std::max(0, std::min(textCursor().position(), newSize));
    const int suffix = std::min(newSize - cursor, oldSize);
    int start = cursor;
    while (start > 0 && shown.at(start - 1) != kMaskCharacter)
        --start;
    // A typed mask character stops the walk at once and would be lost. If one is typed at position
    // 3 of a six-character key, start stays 4 and suffix is 3; the bound of 6 - 3 brings start
    // back to 3, so the character counts as inserted.
    start = std::min(start, oldSize - suffix);
    const QString inserted = withoutLineBreaks(shown.mid(start, cursor - start));
    m_key.replace(start, oldSize - suffix - start, inserted);
    // Masks the new character straight away and puts the cursor behind it, which the next edit's
    // calculation depends on.
    showMask(start + inserted.size());
}

void StreamRTMPKeyTextEdit::keyPressEvent(QKeyEvent* event)
{
    // Return finishes the edit and hands out the key; the base class would break the line instead.
    if (event->key() == Qt::Key_Return) {
        event->accept();
        emit editingFinished(m_key);
        return;
    }
    StyledTextEdit::keyPressEvent(event);
}

void StreamRTMPKeyTextEdit::focusOutEvent(QFocusEvent* event)
{
    // The base class handles the focus change first. The key is emitted on every loss of focus,
    // even when it was not edited, so a receiver must accept the same key again.
    StyledTextEdit::focusOutEvent(event);
    emit editingFinished(m_key);
}

// The key never leaves the field: copying, cutting and dragging hand out nothing.
QMimeData* StreamRTMPKeyTextEdit::createMimeDataFromSelection() const { return new QMimeData; }

void StreamRTMPKeyTextEdit::insertFromMimeData(const QMimeData* source)
{
    // Line breaks go before the insertion, so a key copied with a trailing newline stays on one
    // line. The insertion then runs through onTextChanged like typed text. A null source or one
    // without text is ignored.
    if (source && source->hasText())
        textCursor().insertText(withoutLineBreaks(source->text()));
}

// ---- palette ------------------------------------------------------------------------------------

void SidebarWidgetStreamRTMP::resetFirstTime() { s_firstTime = false; }

SidebarWidgetStreamRTMP::SidebarWidgetStreamRTMP(IVynSwitcher* switcher, IVynSwitcherStreamRTMP* stream,
                                                 StreamMenu* menu, QWidget* parent)
    : SidebarWidgetBase(parent), m_state(VynFourCC("rtsi"))
{
    m_stream.setInterface(stream);
    m_switcher.setInterface(switcher);
    m_onAirActive = SwitcherPixmap(QStringLiteral(":/Sidebar_StreamRecord_on_air_active.png"));
    m_onAirActiveWhite = SwitcherPixmap(QStringLiteral(":/Sidebar_StreamRecord_on_air_active_white.png"));
    m_onAirOff = SwitcherPixmap(QStringLiteral(":/Sidebar_StreamRecord_on_air_off.png"));
    m_mobileActive = SwitcherPixmap(QStringLiteral(":/Sidebar_StreamRecord_mobile_icon_active.png"));
    m_mobileDisabled = SwitcherPixmap(QStringLiteral(":/Sidebar_StreamRecord_mobile_icon_disabled.png"));
    m_mobileIdle = SwitcherPixmap(QStringLiteral(":/Sidebar_StreamRecord_mobile_icon_idle.png"));
    // Needed before buildWidgets, which hands it to the status frame.
    m_duration = new SidebarWidgetStreamingDuration(switcher, stream);
    buildWidgets();

    // The combo boxes go by index and item data.
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(m_platformBox, indexChanged, this,
            [this](int row) { onUserChangedPlatform(m_platformBox->itemData(row).toString()); });
    connect(m_serverBox, indexChanged, this,
            [this](int row) { onUserChangedServer(m_serverBox->itemData(row).toString()); });
    connect(m_keyField, &StreamRTMPKeyTextEdit::editingFinished, &m_stream, &APIStreamRTMP::setKey);
    connect(m_qualityBox, indexChanged, this,
            [this](int row) { onUserChangedQuality(m_qualityBox->itemData(row).toString()); });
    connect(m_displayStatus, &QAbstractButton::toggled, Settings::getInstance(), &Settings::setStreamDisplayStatus);
    connect(Settings::getInstance(), &Settings::streamDisplayStatusChanged, this,
            &SidebarWidgetStreamRTMP::onStreamDisplayStatusChanged);
    connect(m_offButton, &QAbstractButton::clicked, this, &SidebarWidgetStreamRTMP::onOffAirButtonClicked);
    connect(m_onAirButton, &QAbstractButton::clicked, this, &SidebarWidgetStreamRTMP::onOnAirButtonClicked);

    // Runs before the report signals are connected, so the fallback has to ask the switcher for
    // its values and store accepted bit rates itself.
    if (!s_firstTime) {
        s_firstTime = true;
        firstConstructionFallback();
    }

    connect(&m_stream, &APIStreamRTMPCallback::streamingStatusChanged, this,
            &SidebarWidgetStreamRTMP::onStreamingStatusChanged);
    connect(&m_stream, &APIStreamRTMPCallback::streamingServiceNameChanged, this,
            &SidebarWidgetStreamRTMP::onStreamingServiceNameChanged);
    connect(&m_stream, &APIStreamRTMPCallback::streamingUrlChanged, this,
            &SidebarWidgetStreamRTMP::onStreamingUrlChanged);
    connect(&m_stream, &APIStreamRTMPCallback::streamingKeyChanged, this,
            &SidebarWidgetStreamRTMP::onStreamingKeyChanged);
    connect(&m_stream, &APIStreamRTMPCallback::streamingVideoBitratesChanged, this,
            &SidebarWidgetStreamRTMP::onStreamingVideoBitratesChanged);
    connect(&m_stream, &APIStreamRTMPCallback::streamingAudioBitratesChanged, this,
            &SidebarWidgetStreamRTMP::onStreamingAudioBitratesChanged);
    connect(&m_stream, &APIStreamRTMPCallback::lowLatencyChanged, this,
            &SidebarWidgetStreamRTMP::onStreamingLowLatencyChanged);
    connect(&m_switcher, &APISwitcherCallback::videoModeChanged, this, &SidebarWidgetStreamRTMP::onVideoModeChanged);
    connect(&m_switcher, &APISwitcherCallback::activeNetworkInterfacesChanged, this,
            &SidebarWidgetStreamRTMP::onNetworkInterfaceChanged);
    connect(&m_switcher, &APISwitcherCallback::defaultNetworkInterfaceChanged, this,
            &SidebarWidgetStreamRTMP::onNetworkInterfaceChanged);
    connect(&m_switcher, &APISwitcherCallback::streamingNetworkInterfaceChanged, this,
            &SidebarWidgetStreamRTMP::onNetworkInterfaceChanged);

    // The platform box is filled before the flushes, because the report slots look up their row in
    // it. The flushes follow the connects above for the same reason: their reports fill the rest
    // of the setup. The final updateStatus settles buttons and labels even if no state was
    // reported.
    populatePlatformComboBox();
    m_stream.flush();
    m_switcher.flush();
    updateStatus();

    connect(StreamRTMPStatusMonitor::GetInstance(), &StreamRTMPStatusMonitor::flashStreamStatus, this,
            &SidebarWidgetStreamRTMP::flash);
    connect(Settings::getInstance(), &Settings::streamingSettingsChanged, this,
            &SidebarWidgetStreamRTMP::onStreamingSettingsChanged);
    // The menu is optional; without one, an imported service is not selected here by itself.
    if (menu)
        connect(menu, &StreamMenu::streamingServiceImported, this,
                &SidebarWidgetStreamRTMP::onStreamingServiceImported);
}

SidebarWidgetStreamRTMP::~SidebarWidgetStreamRTMP()
{
    // Both wrappers let go of the switcher while the child widgets still exist, since the report
    // slots write to those widgets.
    m_stream.setInterface(nullptr);
    m_switcher.setInterface(nullptr);
}

void SidebarWidgetStreamRTMP::buildWidgets()
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedWidth(304);
    m_border = new SidebarWidgetBorder(this, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Status: on-air image, duration, and the mobile interface in the corner.
    const SidebarStatusFrame status = addSidebarStatusFrame(this, column, m_duration, m_onAirOff);
    m_statusLabel = status.state;
    m_networkLabel = new QLabel(status.frame);
    m_networkLabel->setStyleSheet(status.labelSheet);
    m_networkLabel->setFixedSize(m_mobileActive.logicalSize());
    // The label sits in no layout: it is placed by hand in the status frame's corner, which is why
    // updateNetworkLabel raises it when it is shown.
    m_networkLabel->move(251, 6);
    m_networkLabel->hide();

    // Setup.
    auto* grid = newSidebarSetupGrid();
    auto caption = [this](const char* text) {
        return newSidebarCaption(this, QCoreApplication::translate("Live Stream", text));
    };
    m_platformCaption = caption(QT_TRANSLATE_NOOP("Live Stream", "Platform:"));
    m_platformBox = new SidebarWidgetComboBox(this);
    m_serverCaption = caption(QT_TRANSLATE_NOOP("Live Stream", "Server:"));
    m_serverBox = new SidebarWidgetComboBox(this);
    m_keyCaption = caption(QT_TRANSLATE_NOOP("Live Stream", "Key:"));
    m_keyCaption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_keyField = new StreamRTMPKeyTextEdit(this);
    m_keyField->setAcceptRichText(false);
    m_qualityCaption = caption(QT_TRANSLATE_NOOP("Live Stream", "Quality:"));
    m_qualityBox = new SidebarWidgetComboBox(this);
    // Together with the size policy below, this makes the size hint independent of the items, so a
    // long profile name does not widen the box.
    m_qualityBox->setMinimumContentsLength(64);
    m_qualityBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_displayStatus = new SidebarWidgetCheckBox(QCoreApplication::translate("Live Stream", "Display status"), this);
    // Set before the constructor connects toggled, so reading the setting does not write it back.
    m_displayStatus->setChecked(Settings::getInstance()->getStreamDisplayStatus());
    grid->addWidget(m_platformCaption, 0, 0, Qt::AlignRight);
    grid->addWidget(m_platformBox, 0, 1);
    grid->addWidget(m_serverCaption, 1, 0, Qt::AlignRight);
    grid->addWidget(m_serverBox, 1, 1);
    grid->addWidget(m_keyCaption, 2, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_keyField, 2, 1);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->setSpacing(3);
    qualityRow->addWidget(m_qualityBox, 1, Qt::AlignLeft);
    grid->addWidget(m_qualityCaption, 3, 0, Qt::AlignRight);
    grid->addLayout(qualityRow, 3, 1);
    grid->addWidget(m_displayStatus, 4, 1);
    column->addLayout(grid);

    column->addWidget(new HLineWidget(ColourPalette::kHurricaneGrey, this));

    // OFF and ON AIR.
    auto button = [this](const char* text, bool checkable) {
        return newSidebarStreamRecordButton(this, QCoreApplication::translate("Live Stream", text), checkable);
    };
    // OFF is a plain push button, while ON AIR is checkable because its checked look shows the
    // state, set by updateStatus.
    m_offButton = button(QT_TRANSLATE_NOOP("Live Stream", "OFF"), false);
    m_onAirButton = button(QT_TRANSLATE_NOOP("Live Stream", "ON AIR"), true);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(18, 10, 18, 10);
    buttons->setSpacing(20);
    buttons->setAlignment(Qt::AlignVCenter);
    buttons->addStretch();
    buttons->addWidget(m_offButton);
    buttons->addWidget(m_onAirButton);
    buttons->addStretch();
    column->addLayout(buttons);
}

// updateStatus enables and disables all setup widgets together, so the platform box can answer for
// the rest.
bool SidebarWidgetStreamRTMP::setupEnabled() const { return m_platformBox->isEnabled(); }

// Returns an empty string when no row is selected; callers treat that as nothing chosen.
QString SidebarWidgetStreamRTMP::currentData(SidebarWidgetComboBox* box) const
{
    const int row = box->currentIndex();
    return row < 0 ? QString() : box->itemData(row).toString();
}

// ---- translations ---------------------------------------------------------------------------------

QString SidebarWidgetStreamRTMP::resolutionKey(uint32_t videoMode)
{
    const VideoModeRow* row = VideoMode(videoMode);
    // Builds the spelling that catalogue configs are compared with: a height of 1080 gives
    // "1080p", or "1080i" when interlaced.
    return QString::number(row->height) + (row->interlaced ? QLatin1Char('i') : QLatin1Char('p'));
}

// Finds the name for reported figures. Low and high of both video and audio must match exactly,
// and the latency too. The service's own profiles are tried first, so they win over a built-in
// with equal figures. If none matches, {25000000, 45000000} video with {128000, 128000} audio and
// no low latency gives "Quadrel Medium". An empty result means the figures belong to no known
// quality.
QString SidebarWidgetStreamRTMP::getProfileForBitratesAndLatency(const QString& serviceName,
                                                                 const StreamBitrates& video,
                                                                 const StreamBitrates& audio, bool lowLatency) const
{
    const std::string key = utf8(resolutionKey(m_videoMode));
    if (const Streaming::Settings::Service* service = findService(serviceName)) {
        for (const Streaming::Settings::Profile& p : service->profiles) {
            const auto figures = aggregate(p, key);
            if (figures.first == video && figures.second == audio && p.lowLatency == lowLatency)
                return fromUtf8(p.name);
        }
    }
    // The built-in rows are not low latency, so equal bit rates alone must not select one of them.
    if (lowLatency)
        return QString();
    for (const StaticProfile& row : kStaticProfiles)
        if (row.video == video && row.audio == audio)
            return QString::fromUtf8(row.name);
    return QString();
}

// Looks in the service before the built-ins, so a service profile called "Quadrel High" hides the
// built-in of that name. populateQualityComboBox follows the same rule and leaves the hidden row
// out.
std::pair<StreamBitrates, StreamBitrates> SidebarWidgetStreamRTMP::getBitratesForProfile(
    const QString& serviceName, const QString& profileName) const
{
    if (const Streaming::Settings::Service* service = findService(serviceName))
        if (const Streaming::Settings::Profile* p = findProfile(*service, profileName))
            return aggregate(*p, "1080p");
    for (const StaticProfile& row : kStaticProfiles)
        if (profileName == QLatin1String(row.name))
            return {row.video, row.audio};
    // Zero video rates mean that there are no figures to send; applyQuality and
    // firstConstructionFallback test for exactly this pair.
    return {{0, 0}, {0, 0}};
}

// False for built-in qualities and unknown names as well, because only catalogue profiles carry
// the flag.
bool SidebarWidgetStreamRTMP::isLowLatencyProfile(const QString& serviceName, const QString& profileName) const
{
    const Streaming::Settings::Service* service = findService(serviceName);
    const Streaming::Settings::Profile* p = service ? findProfile(*service, profileName) : nullptr;
    return p && p->lowLatency;
}

// Gives the URL for what the boxes show, or nothing if either box is unselected or the catalogue
// no longer has the platform or server.
std::optional<QString> SidebarWidgetStreamRTMP::getCurrentUrl() const
{
    const QString platform = currentData(m_platformBox);
    const QString server = currentData(m_serverBox);
    if (platform.isEmpty() || server.isEmpty())
        return std::nullopt;
    const Streaming::Settings::Service* service = findService(platform);
    if (!service)
        return std::nullopt;
    const std::string wanted = utf8(server);
    for (const Streaming::Settings::Server& s : service->servers)
        if (s.name == wanted)
            return fromUtf8(s.url);
    return std::nullopt;
}

// ---- first palette of a run -----------------------------------------------------------------------

void SidebarWidgetStreamRTMP::firstConstructionFallback()
{
    QString service;
    // Without a service name from the switcher there is no service to look qualities up in, so
    // nothing is sent.
    if (!m_stream.getServiceName(service))
        return;
    StreamBitrates video, audio;
    bool lowLatency = false;
    QString name;
    // The members are taken over only when all three answers succeed, as a name cannot be judged
    // from part of them. A failed read leaves the name empty and leads on to the remembered
    // quality.
    if (m_stream.getVideoBitrates(video.first, video.second) && m_stream.getAudioBitrates(audio.first, audio.second) &&
        m_stream.getLowLatency(lowLatency)) {
        m_videoBitrates = video;
        m_audioBitrates = audio;
        m_lowLatency = lowLatency;
        name = getProfileForBitratesAndLatency(service, video, audio, lowLatency);
    }
    // The switcher already runs a recognised quality, and that takes precedence over the
    // remembered one.
    if (!name.isEmpty())
        return;
    const QString remembered = Settings::getInstance()->getStreamQualityProfileName();
    const auto figures = getBitratesForProfile(service, remembered);
    if (figures.first == StreamBitrates(0, 0))
        return;
    // The members follow only an accepted command, so they keep describing what the switcher
    // holds.
    if (m_stream.setVideoBitrates(figures.first.first, figures.first.second))
        m_videoBitrates = figures.first;
    if (m_stream.setAudioBitrates(figures.second.first, figures.second.second))
        m_audioBitrates = figures.second;
    m_stream.setLowLatency(isLowLatencyProfile(service, remembered));
}

// ---- operator choices -----------------------------------------------------------------------------

void SidebarWidgetStreamRTMP::onUserChangedPlatform(QString newPlatform)
{
    // A platform that left the catalogue sends nothing: the boxes are built again from the
    // catalogue and the switcher's setup (after this signal, as the box is rebuilt).
    if (!findService(newPlatform)) {
        QMetaObject::invokeMethod(this, &SidebarWidgetStreamRTMP::onStreamingSettingsChanged, Qt::QueuedConnection);
        return;
    }
    // Fills the boxes for the new platform without sending anything and leaves the server box
    // unselected.
    onPlatformChanged(newPlatform);
    // The previous platform's key is cleared in the field and in the switcher before the new
    // server is sent, so the two are never combined.
    m_keyField->setKey(QString());
    m_stream.setKey(QString());
    // The server box stands at -1, so selecting row 0 is a real change and its signal sends
    // service name and URL through setUrl. The quality box may already show the default; then no
    // signal comes, and none is needed because its figures are the current ones.
    m_serverBox->setCurrentIndex(0);
    m_qualityBox->setCurrentIndex(m_defaultQualityIndex);
    const Streaming::Settings::Service* service = findService(newPlatform);
    if (!service)
        return;
    // Sent last, after the URL. The field was emptied above and shows this key once the switcher
    // reports it.
    m_stream.setKey(fromUtf8(service->key));
    m_stream.setAuthentication(fromUtf8(service->credentials.username), fromUtf8(service->credentials.password));
}

// The argument is not needed, as setUrl reads both boxes itself.
void SidebarWidgetStreamRTMP::onUserChangedServer(QString) { setUrl(); }

void SidebarWidgetStreamRTMP::setUrl()
{
    const QString platform = currentData(m_platformBox);
    const QString server = currentData(m_serverBox);
    if (platform.isEmpty() || server.isEmpty())
        return;
    // The name goes out before the URL. Should the switcher report the new name while it still
    // holds the old URL, onStreamingServiceNameChanged finds no such server in the service and
    // leaves the boxes alone.
    m_stream.setServiceName(platform);
    if (const std::optional<QString> url = getCurrentUrl())
        m_stream.setUrl(*url);
}

void SidebarWidgetStreamRTMP::onUserChangedQuality(QString)
{
    // If the switcher will report a change, the report slots call rememberQuality. Otherwise no
    // report comes, and it has to be called here to bring the box and the setting in line.
    if (!applyQuality())
        rememberQuality();
}

// Sends the selected quality and tells whether a report is to be expected. Going from "Quadrel
// Medium" to "Quadrel Low" changes the video rates only, which is enough for true. A profile with
// the same figures as the current one gives false.
bool SidebarWidgetStreamRTMP::applyQuality()
{
    const QString platform = currentData(m_platformBox);
    const QString quality = currentData(m_qualityBox);
    const auto figures = getBitratesForProfile(platform, quality);
    // Also taken when no row is selected, as the empty name has no figures; nothing is sent then.
    if (figures.first == StreamBitrates(0, 0))
        return false;
    const bool lowLatency = isLowLatencyProfile(platform, quality);
    // The switcher reports only what changes.
    bool reported = false;
    if (m_stream.setVideoBitrates(figures.first.first, figures.first.second))
        reported = figures.first != m_videoBitrates;
    if (m_stream.setAudioBitrates(figures.second.first, figures.second.second))
        reported = reported || figures.second != m_audioBitrates;
    if (m_stream.setLowLatency(lowLatency))
        reported = reported || lowLatency != m_lowLatency;
    return reported;
}

// ---- switcher reports -----------------------------------------------------------------------------

void SidebarWidgetStreamRTMP::onStreamingStatusChanged(VynSwitcherStreamRTMPState state, VynSwitcherStreamRTMPError)
{
    // The state is stored before updateStatus, which derives all it shows from m_state.
    m_state = state;
    updateStatus();
}

void SidebarWidgetStreamRTMP::onStreamingErrorChanged(VynSwitcherStreamRTMPError) {}

void SidebarWidgetStreamRTMP::onStreamingServiceNameChanged(QString serviceName)
{
    if (serviceName.isEmpty())
        return;
    try {
        const Streaming::Settings::Service* service = findService(serviceName);
        if (!service)
            return;
        QString url;
        // A service name does not tell which of its servers is in use, so the current URL is
        // fetched as well. If the service has no server with that URL, the boxes stay as they are
        // and the URL report decides.
        if (!m_stream.getUrl(url))
            return;
        const Streaming::Settings::Server* server = nullptr;
        try {
            server = &service->findServerByUrl(utf8(url));
        } catch (const std::out_of_range&) {
            return;
        }
        const QString name = fromUtf8(service->name);
        const QString serverName = fromUtf8(server->name);
        const int row = m_platformBox->findData(name, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row >= 0) {
            // Without the blocker this would run onUserChangedPlatform, which clears the key and
            // sends a whole new setup in answer to a mere report.
            const QSignalBlocker blocker(m_platformBox);
            m_platformBox->setCurrentIndex(row);
        }
        // The order matters: onPlatformChanged refills the server box and leaves it unselected, so
        // the server can only be chosen afterwards.
        onPlatformChanged(name);
        setServer(serverName);
    } catch (const std::exception&) {
        clearSetup();
    }
}

void SidebarWidgetStreamRTMP::onStreamingUrlChanged(QString url)
{
    if (url.isEmpty()) {
        if (m_platformBox->count() > 0) {
            // The first platform configures the switcher, even when the box already shows it.
            if (m_platformBox->currentIndex() == 0) {
                // Moving to -1 unseen makes the following setCurrentIndex(0) a change; setting the
                // row already shown would emit nothing.
                const QSignalBlocker blocker(m_platformBox);
                m_platformBox->setCurrentIndex(-1);
            }
            // Left unblocked on purpose: onUserChangedPlatform then sends server, key and quality
            // of the first platform to the switcher.
            m_platformBox->setCurrentIndex(0);
        }
        return;
    }
    // The boxes already show this URL, as when setUrl's own command comes back. Stopping here
    // spares a refill, and it keeps the chosen platform when another one lists the same URL.
    const std::optional<QString> current = getCurrentUrl();
    if (current && *current == url)
        return;
    const Streaming::Settings::Server* server = nullptr;
    try {
        // Searches all services, as the URL may have been set elsewhere. An unknown URL empties
        // the setup rather than leaving a platform on show that is not in use.
        server = &catalogue().findServerByUrl(utf8(url));
    } catch (const std::exception&) {
        clearSetup();
        return;
    }
    const QString name = fromUtf8(server->service().name);
    const QString serverName = fromUtf8(server->name);
    const int row = m_platformBox->findData(name, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0) {
        const QSignalBlocker blocker(m_platformBox);
        m_platformBox->setCurrentIndex(row);
    }
    onPlatformChanged(name);
    setServer(serverName);
}

void SidebarWidgetStreamRTMP::onStreamingKeyChanged(QString key)
{
    // editingFinished is connected to the switcher's setKey, so the field is kept silent while it
    // takes over a reported key.
    const QSignalBlocker blocker(m_keyField);
    m_keyField->setKey(key);
}

// Shows the quality that fits the last reports and stores its name. Video, audio and latency are
// reported separately, so in the middle of a change the new video rates may stand beside the old
// audio rates and match no profile. The box is then briefly unselected, but the stored name stays,
// so the fallback for the first palette still has a usable one.
void SidebarWidgetStreamRTMP::rememberQuality()
{
    const QString name =
        getProfileForBitratesAndLatency(currentData(m_platformBox), m_videoBitrates, m_audioBitrates, m_lowLatency);
    setQuality(name);
    if (!name.isEmpty())
        Settings::getInstance()->setStreamQualityProfileName(name);
}

// Each of the three quality reports updates its own member and then tests the whole combination
// again, so they may arrive in any order.
void SidebarWidgetStreamRTMP::onStreamingVideoBitratesChanged(uint32_t lowBitrate, uint32_t highBitrate)
{
    m_videoBitrates = {lowBitrate, highBitrate};
    rememberQuality();
}

void SidebarWidgetStreamRTMP::onStreamingAudioBitratesChanged(uint32_t lowBitrate, uint32_t highBitrate)
{
    m_audioBitrates = {lowBitrate, highBitrate};
    rememberQuality();
}

void SidebarWidgetStreamRTMP::onStreamingLowLatencyChanged(bool lowLatency)
{
    m_lowLatency = lowLatency;
    rememberQuality();
}

void SidebarWidgetStreamRTMP::onVideoModeChanged(VynSwitcherVideoMode mode)
{
    // Stored first, because recognising a profile depends on the resolution of the current mode.
    // If no quality is selected, nothing is sent and rememberQuality looks for a name that fits
    // the new resolution.
    m_videoMode = mode;
    if (!applyQuality())
        rememberQuality();
}

// ---- catalogue and boxes --------------------------------------------------------------------------

void SidebarWidgetStreamRTMP::onPlatformChanged(QString newPlatform)
{
    // Only rebuilds what is shown and blocks every box it touches, so both reports and operator
    // choices can use it.
    if (findService(newPlatform)) {
        populateServerComboBox(newPlatform);
        populateKeyTextEdit(newPlatform);
        populateQualityComboBox(newPlatform);
    } else {
        // A platform that left the catalogue keeps none of the previous platform's rows.
        const QSignalBlocker serverBlocker(m_serverBox);
        const QSignalBlocker qualityBlocker(m_qualityBox);
        m_serverBox->clear();
        m_qualityBox->clear();
    }
    // Set last, because populateKeyTextEdit compares the new platform with the previous one to
    // decide whether a typed key may stay.
    m_currentPlatform = newPlatform;
}

void SidebarWidgetStreamRTMP::populatePlatformComboBox()
{
    const QSignalBlocker blocker(m_platformBox);
    m_platformBox->clear();
    // Three groups in fixed order: application services as the catalogue lists them, then user
    // services and device services, both sorted without regard to case. A permanent service with
    // another import destination is not listed.
    QStringList application, user;
    for (const Streaming::Settings::Service& s : catalogue().permanentServices()) {
        if (s.importDestination == Streaming::Settings::kImportApplicationFile)
            application << fromUtf8(s.name);
        else if (s.importDestination == Streaming::Settings::kImportUserFile)
            user << fromUtf8(s.name);
    }
    // Services that devices on the network advertise are kept apart and named with their device,
    // so a look-alike of a known platform cannot pass for it.
    QList<QPair<QString, QString>> devices; // text, name
    for (const Streaming::Settings::Service& s : catalogue().dynamicServices()) {
        const QString device = deviceOf(s.name);
        const QString name = fromUtf8(s.name);
        // The device appears only in the text, while the bare name goes into the item data for
        // catalogue lookups. The two-argument arg replaces both markers in one pass, so a "%2"
        // inside an advertised name is not filled in.
        devices.append({device.isEmpty() ? name : tr("%1 (device %2)", "Live Stream").arg(name, device), name});
    }
    const auto caseless = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    std::sort(user.begin(), user.end(), caseless);
    std::sort(devices.begin(), devices.end(),
              [&](const QPair<QString, QString>& a, const QPair<QString, QString>& b) { return caseless(a.first, b.first); });
    for (const QString& name : application)
        addNamed(m_platformBox, name, name);
    if (!user.isEmpty()) {
        // A separator is added only when rows precede it, so the list never begins with one. It
        // takes up a row of its own, so rows must be found by data and not counted from the
        // groups.
        if (m_platformBox->count() > 0)
            m_platformBox->insertSeparator(m_platformBox->count());
        for (const QString& name : user)
            addNamed(m_platformBox, name, name);
    }
    if (!devices.isEmpty()) {
        if (m_platformBox->count() > 0)
            m_platformBox->insertSeparator(m_platformBox->count());
        for (const auto& d : devices)
            addNamed(m_platformBox, d.first, d.second);
    }
    // QComboBox selects the first item added to an empty box. Resetting it avoids showing a
    // platform that the switcher has not reported.
    m_platformBox->setCurrentIndex(-1);
}

void SidebarWidgetStreamRTMP::populateServerComboBox(const QString& serviceName)
{
    const QSignalBlocker blocker(m_serverBox);
    m_serverBox->clear();
    if (const Streaming::Settings::Service* service = findService(serviceName))
        for (const Streaming::Settings::Server& s : service->servers)
            addNamed(m_serverBox, fromUtf8(s.name), fromUtf8(s.name));
    // Unselected, so that a later choice of row 0 emits a change and sends the URL. An unknown
    // service leaves the box empty.
    m_serverBox->setCurrentIndex(-1);
}

void SidebarWidgetStreamRTMP::populateKeyTextEdit(const QString& serviceName)
{
    const Streaming::Settings::Service* service = findService(serviceName);
    if (!service)
        return;
    const QSignalBlocker blocker(m_keyField);
    // A key from the catalogue always shows. Without one, the field is emptied only when the
    // platform really changes; a repeated report for the same platform keeps the key already
    // there. Only the field is touched, not the switcher.
    if (!service->key.empty())
        m_keyField->setKey(fromUtf8(service->key));
    else if (serviceName != m_currentPlatform)
        m_keyField->setKey(QString());
}

void SidebarWidgetStreamRTMP::populateQualityComboBox(const QString& serviceName)
{
    const Streaming::Settings::Service* service = findService(serviceName);
    if (!service)
        return;
    const QSignalBlocker blocker(m_qualityBox);
    m_qualityBox->clear();
    // Without a default profile found in the box, the first row.
    m_defaultQualityIndex = 0;
    // With no name in common, the three built-ins take rows 0 to 2, the separator row 3 and the
    // service's profiles start at row 4, which is builtIn + 1. If the service has its own "Quadrel
    // Low", two built-ins remain, the separator is row 2 and the profiles start at 3. If it
    // replaces all three, there is no separator and they start at 0.
    int builtIn = 0;
    for (const StaticProfile& row : kStaticProfiles) {
        const QString name = QString::fromUtf8(row.name);
        if (!findProfile(*service, name)) {
            addNamed(m_qualityBox, name, name);
            ++builtIn;
            m_defaultQualityIndex = 0;
        }
    }
    if (!service->profiles.empty()) {
        if (builtIn > 0) {
            m_qualityBox->insertSeparator(builtIn);
            m_defaultQualityIndex = builtIn + 1;
        }
        for (const Streaming::Settings::Profile& p : service->profiles)
            addNamed(m_qualityBox, fromUtf8(p.name), fromUtf8(p.name));
    }
    // The service's stated default outranks the first own row computed above, provided its name is
    // in the box.
    if (const Streaming::Settings::Profile* p = service->defaultProfile()) {
        const int row = m_qualityBox->findText(fromUtf8(p->name), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row >= 0)
            m_defaultQualityIndex = row;
    }
    // Selects what the switcher currently runs, not the default; m_defaultQualityIndex is used
    // only when the operator picks a platform.
    setQuality(getProfileForBitratesAndLatency(serviceName, m_videoBitrates, m_audioBitrates, m_lowLatency));
}

void SidebarWidgetStreamRTMP::setQuality(const QString& name)
{
    // Display only: an unblocked change would send the quality back to the switcher. An empty name
    // and a name that findData does not know both end at -1, no selection.
    const QSignalBlocker blocker(m_qualityBox);
    m_qualityBox->setCurrentIndex(
        name.isEmpty() ? -1 : m_qualityBox->findData(name, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void SidebarWidgetStreamRTMP::setServer(const QString& name)
{
    // Blocked because the box's own signal would send service name and URL again.
    const QSignalBlocker blocker(m_serverBox);
    m_serverBox->setCurrentIndex(
        name.isEmpty() ? -1 : m_serverBox->findData(name, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Empties the display for a setup that the catalogue cannot name and sends nothing. The platform
// rows stay, so the operator can still pick one.
void SidebarWidgetStreamRTMP::clearSetup()
{
    {
        const QSignalBlocker blocker(m_platformBox);
        m_platformBox->setCurrentIndex(-1);
    }
    {
        const QSignalBlocker blocker(m_serverBox);
        m_serverBox->clear();
    }
    {
        const QSignalBlocker blocker(m_qualityBox);
        m_qualityBox->clear();
    }
    const QSignalBlocker blocker(m_keyField);
    m_keyField->setKey(QString());
}

void SidebarWidgetStreamRTMP::onStreamingSettingsChanged()
{
    // Rebuilding leaves the platform unselected, so getCurrentUrl gives nothing and a repeated URL
    // report is not dismissed as already shown. That lets the flushed reports select platform,
    // server and quality again.
    populatePlatformComboBox();
    m_stream.flush();
    m_switcher.flush();
}

void SidebarWidgetStreamRTMP::onStreamingServiceImported(QString platform)
{
    // The setup must not change during a stream, so the import is then not selected. Otherwise it
    // is selected as if by the operator, provided the platform box already lists it.
    if (m_stream.isStreaming())
        return;
    const int row = m_platformBox->findData(platform, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0)
        return;
    // A service imported again may have new contents under the same name. Deselecting it unseen
    // makes the selection below emit, so the new key and server are sent.
    if (m_platformBox->currentIndex() == row) {
        const QSignalBlocker blocker(m_platformBox);
        m_platformBox->setCurrentIndex(-1);
    }
    m_platformBox->setCurrentIndex(row);
}

void SidebarWidgetStreamRTMP::onStreamDisplayStatusChanged(bool on)
{
    // The box writes the setting and the setting comes back here; blocking the box ends that
    // circle.
    const QSignalBlocker blocker(m_displayStatus);
    m_displayStatus->setChecked(on);
}

// ---- status ---------------------------------------------------------------------------------------

void SidebarWidgetStreamRTMP::onOffAirButtonClicked()
{
    // Stopping is pointless while idle, so no command is sent; the palette changes only with the
    // next state report.
    if (m_state != VynFourCC("rtsi"))
        m_stream.streamRTMP(false);
}

void SidebarWidgetStreamRTMP::onOnAirButtonClicked()
{
    if (m_state == VynFourCC("rtsi"))
        m_stream.streamRTMP(true);
}

void SidebarWidgetStreamRTMP::updateStatus()
{
    const bool idle = m_state == VynFourCC("rtsi");
    // Setup is open only while idle, which keeps platform, key and quality fixed for as long as a
    // stream is up.
    for (QWidget* w : std::initializer_list<QWidget*>{m_platformCaption, m_platformBox, m_serverCaption, m_serverBox,
                                                      m_keyCaption, m_keyField, m_qualityCaption, m_qualityBox})
        w->setEnabled(idle);
    m_onAirButton->setEnabled(m_state != VynFourCC("rtsc"));
    // A click toggles a checkable button by itself, so each status update sets the check from the
    // reported state.
    m_onAirButton->setChecked(!idle);
    setStatusLabel();
    updateNetworkLabel();
    // The duration counts in every state except 'rtsi' and 'rtst'. setActive ignores repeats, so
    // calling it on each update does not restart the count.
    m_duration->setActive(m_state != VynFourCC("rtst") && !idle);
}

void SidebarWidgetStreamRTMP::flash(bool on)
{
    // The phase is kept in every state, but setStatusLabel uses it only when not idle, so the off
    // image does not flash.
    m_flashPhase = on;
    setStatusLabel();
}

void SidebarWidgetStreamRTMP::setStatusLabel()
{
    // 0 is the off image, 1 the active one and 2 its white variant; when not idle, alternating
    // flash phases switch between 1 and 2.
    m_statusImage = m_state == VynFourCC("rtsi") ? 0 : (m_flashPhase ? 2 : 1);
    const SwitcherPixmap& pix = m_statusImage == 0 ? m_onAirOff : (m_statusImage == 2 ? m_onAirActiveWhite : m_onAirActive);
    m_statusLabel->setPixmap(pix);
}

void SidebarWidgetStreamRTMP::onNetworkInterfaceChanged() { updateNetworkLabel(); }

void SidebarWidgetStreamRTMP::updateNetworkLabel()
{
    // The active interfaces are a bit mask and are tested with &, while the default and streaming
    // ones name a single interface and are compared for equality. If a query fails or the mobile
    // interface is not active, the icon is hidden.
    unsigned active = 0, defaultInterface = 0, streaming = 0;
    if (!m_switcher.getActiveNetworkInterfaces(active) || !m_switcher.getDefaultNetworkInterface(defaultInterface) ||
        !m_switcher.getStreamingNetworkInterface(streaming) || !(active & kMobileInterface)) {
        m_networkLabel->hide();
        return;
    }
    const bool idle = m_state == VynFourCC("rtsi");
    // While idle the default interface decides, otherwise the one carrying the stream. With mobile
    // active but another interface streaming, the disabled icon shows.
    const SwitcherPixmap& pix = idle ? (defaultInterface == kMobileInterface ? m_mobileIdle : m_mobileDisabled)
                                     : (streaming == kMobileInterface ? m_mobileActive : m_mobileDisabled);
    if (pix.isNull()) {
        m_networkLabel->hide();
        return;
    }
    m_networkLabel->setPixmap(pix);
    m_networkLabel->show();
    m_networkLabel->raise();
}
