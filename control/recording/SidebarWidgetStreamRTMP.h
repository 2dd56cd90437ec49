// The "Live Stream" palette: on-air state (flashing with the stream status monitor), streaming
// duration, the mobile network interface, ON AIR and OFF, and the stream setup chosen from the
// streaming-service catalogue: platform, server, masked key and quality. The boxes follow what
// the switcher reports (a restored profile shows up here too) without sending anything back; only
// the operator's own choices send, and a platform picked that has left the catalogue sends nothing
// (the lists are built again). Every programmatic change is made with the widget's signals
// blocked. The stream key is user data: it is never logged. Main thread only.
#pragma once

#include "APIStreamRTMP.h"
#include "APISwitcher.h"
#include "SidebarWidgetBase.h"
#include "StyledWidgets.h"
#include "SwitcherPixmap.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

class QLabel;
class QMimeData;
class SidebarWidgetBorder;
class SidebarWidgetCheckBox;
class SidebarWidgetComboBox;
class SidebarWidgetLabel;
class SidebarWidgetPixmapButtonWithText;
class SidebarWidgetStreamingDuration;
class StreamMenu;

// The key field: shows one mask character per character of the key, while editing works on the
// key itself. Return ends the edit without a line break; so does losing the focus. The context
// menu is offered, but the key cannot be copied, cut or dragged out of it.
class StreamRTMPKeyTextEdit : public StyledTextEdit {
    Q_OBJECT
public:
    static constexpr QChar kMaskCharacter = QChar(0x2022);

    explicit StreamRTMPKeyTextEdit(QWidget* parent = nullptr);

    const QString& key() const { return m_key; }
    // Replaces the key without emitting editingFinished.
    void setKey(const QString& key);

signals:
    void editingFinished(QString key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void onTextChanged();
    void showMask(int cursorPosition);

    QString m_key;
    bool m_masking = false;
};

using StreamBitrates = std::pair<uint32_t, uint32_t>; // low, high (bits per second)

class SidebarWidgetStreamRTMP : public SidebarWidgetBase {
    Q_OBJECT
public:
    // The mobile interface in the switcher's network-interface values.
    static constexpr unsigned kMobileInterface = 4;

    SidebarWidgetStreamRTMP(IVynSwitcher* switcher, IVynSwitcherStreamRTMP* stream, StreamMenu* menu,
                            QWidget* parent = nullptr);
    ~SidebarWidgetStreamRTMP() override;

    // Lets a new program run restore the remembered quality again (tests).
    static void resetFirstTime();

    // Translations between the catalogue's qualities and the switcher's figures.
    QString getProfileForBitratesAndLatency(const QString& serviceName, const StreamBitrates& video,
                                            const StreamBitrates& audio, bool lowLatency) const;
    std::pair<StreamBitrates, StreamBitrates> getBitratesForProfile(const QString& serviceName,
                                                                    const QString& profileName) const;
    bool isLowLatencyProfile(const QString& serviceName, const QString& profileName) const;
    std::optional<QString> getCurrentUrl() const;
    // The resolution key of a video mode ("1080p", "720p", "1080i", ...).
    static QString resolutionKey(uint32_t videoMode);

    SidebarWidgetComboBox* platformBox() const { return m_platformBox; }
    SidebarWidgetComboBox* serverBox() const { return m_serverBox; }
    StreamRTMPKeyTextEdit* keyField() const { return m_keyField; }
    SidebarWidgetComboBox* qualityBox() const { return m_qualityBox; }
    SidebarWidgetCheckBox* displayStatusBox() const { return m_displayStatus; }
    SidebarWidgetPixmapButtonWithText* offButton() const { return m_offButton; }
    SidebarWidgetPixmapButtonWithText* onAirButton() const { return m_onAirButton; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* networkLabel() const { return m_networkLabel; }
    SidebarWidgetStreamingDuration* durationDisplay() const { return m_duration; }
    uint32_t streamState() const { return m_state; }
    int defaultQualityIndex() const { return m_defaultQualityIndex; }
    // Which of the three status images shows: 0 off, 1 active, 2 active white.
    int statusImage() const { return m_statusImage; }
    bool setupEnabled() const;

public slots:
    void onOffAirButtonClicked();
    void onOnAirButtonClicked();
    void onStreamingStatusChanged(VynSwitcherStreamRTMPState state, VynSwitcherStreamRTMPError error);
    void onStreamingErrorChanged(VynSwitcherStreamRTMPError error);
    void onStreamingServiceNameChanged(QString serviceName);
    void onStreamingUrlChanged(QString url);
    void onStreamingKeyChanged(QString key);
    void onStreamingVideoBitratesChanged(uint32_t lowBitrate, uint32_t highBitrate);
    void onStreamingAudioBitratesChanged(uint32_t lowBitrate, uint32_t highBitrate);
    void onPlatformChanged(QString newPlatform);
    void onUserChangedPlatform(QString newPlatform);
    void onUserChangedServer(QString newServer);
    void onUserChangedQuality(QString newQuality);
    void onVideoModeChanged(VynSwitcherVideoMode mode);
    void onStreamingSettingsChanged();
    void onStreamingServiceImported(QString platform);
    void onStreamDisplayStatusChanged(bool on);
    void onStreamingLowLatencyChanged(bool lowLatency);
    void onNetworkInterfaceChanged();

public:
    void flash(bool on);

private:
    void buildWidgets();
    void firstConstructionFallback();
    void populatePlatformComboBox();
    void populateServerComboBox(const QString& service);
    void populateKeyTextEdit(const QString& service);
    void populateQualityComboBox(const QString& service);
    void setQuality(const QString& name);
    void setServer(const QString& name);
    void setUrl();
    void clearSetup();
    // Sends the chosen quality's figures; true when the switcher took figures other than those
    // it held, so that its reports select the quality row again.
    bool applyQuality();
    // Selects (and remembers) the quality of the figures the switcher holds in the current mode.
    void rememberQuality();
    void updateStatus();
    void setStatusLabel();
    void updateNetworkLabel();
    QString currentData(SidebarWidgetComboBox* box) const;

    APIStreamRTMP m_stream;
    APISwitcher m_switcher;
    SidebarWidgetBorder* m_border = nullptr;
    uint32_t m_state;
    bool m_flashPhase = false;
    SidebarWidgetLabel* m_platformCaption = nullptr;
    SidebarWidgetComboBox* m_platformBox = nullptr;
    SidebarWidgetLabel* m_serverCaption = nullptr;
    SidebarWidgetComboBox* m_serverBox = nullptr;
    SidebarWidgetLabel* m_keyCaption = nullptr;
    StreamRTMPKeyTextEdit* m_keyField = nullptr;
    SidebarWidgetLabel* m_qualityCaption = nullptr;
    SidebarWidgetComboBox* m_qualityBox = nullptr;
    // Quality row chosen when the operator picks a platform.
    int m_defaultQualityIndex = -1;
    SidebarWidgetCheckBox* m_displayStatus = nullptr;
    SidebarWidgetPixmapButtonWithText* m_offButton = nullptr;
    SidebarWidgetPixmapButtonWithText* m_onAirButton = nullptr;
    QLabel* m_statusLabel = nullptr;
    SwitcherPixmap m_onAirActive;
    SwitcherPixmap m_onAirActiveWhite;
    SwitcherPixmap m_onAirOff;
    int m_statusImage = 0;
    QLabel* m_networkLabel = nullptr;
    SwitcherPixmap m_mobileActive;
    SwitcherPixmap m_mobileDisabled;
    SwitcherPixmap m_mobileIdle;
    SidebarWidgetStreamingDuration* m_duration = nullptr;
    uint32_t m_videoMode = 0;
    StreamBitrates m_videoBitrates{0, 0};
    StreamBitrates m_audioBitrates{0, 0};
    // Platform for which server, key and quality were last filled in.
    QString m_currentPlatform;
    bool m_lowLatency = false;
};
