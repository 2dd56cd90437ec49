#include "StatsApplet.h"

#include "CommonGui.h"
#include "KavoVisibleDevice.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>

namespace {

void setColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, colour);
    label->setPalette(palette);
}

const QColor kTitleColour(0x47, 0x47, 0x47);
const QColor kValueColour(0xB0, 0xB0, 0xB0);
const QColor kOnAirColour(0xFE, 0x01, 0x28);

std::atomic<int> s_reconnectFirstMs{StatsApplet::kReconnectFirstMs};
std::atomic<int> s_reconnectLongestMs{StatsApplet::kReconnectLongestMs};

} // namespace

StatsApplet::StatsApplet(std::unique_ptr<FerryLinkConnectedDevice>&& device, QWidget* parent)
    : QWidget(parent)
    , m_device(std::move(device))
    , m_liveTitle(new QLabel(this))
    , m_liveValue(new QLabel(this))
    , m_videoTitle(new QLabel(this))
    , m_videoValue(new QLabel(this))
    , m_bitrateTitle(new QLabel(this))
    , m_bitrateValue(new QLabel(this))
    , m_timer(new QTimer(this))
    , m_reconnectTimer(new QTimer(this))
    , m_reconnectFirstMs(s_reconnectFirstMs.load())
    , m_reconnectLongestMs(s_reconnectLongestMs.load())
    , m_reconnectDelayMs(m_reconnectFirstMs)
{
    setupUI();
    m_timer->setInterval(kPollIntervalMs);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, &StatsApplet::reconnect);
    qRegisterMetaType<ConnectionState>("ConnectionState");
    bindDevice();
}

StatsApplet::~StatsApplet()
{
    m_timer->stop();
    m_reconnectTimer->stop();
    if (m_device) {
        disconnect(m_device.get(), nullptr, this, nullptr);
        m_device->close();
    }
    m_device.reset();
}

void StatsApplet::setReconnectTimesForTesting(int firstMs, int longestMs)
{
    s_reconnectFirstMs = firstMs;
    s_reconnectLongestMs = longestMs;
}

void StatsApplet::bindDevice()
{
    if (!m_device)
        return;
    connect(m_device.get(), &ConnectedDevice::connectionStateChanged, this, &StatsApplet::handleConnectionStateChanged);
    connect(m_device.get(), &FerryLinkConnectedDevice::streamingStatsChanged, this, &StatsApplet::updateStats);
    connect(m_device.get(), &FerryLinkConnectedDevice::streamingStatsRefused, this, [this] {
        m_lastAnswer = QTime::currentTime(); // a refusal is an answer too
        //: the device answers each request for its stream state with a refusal
        showNotKnown(tr("The Ferry Link does not report its stream state."));
    });
    FerryLinkConnectedDevice* polled = m_device.get();
    connect(m_timer, &QTimer::timeout, polled, [polled] { polled->refreshStreamingStats(); });
    handleConnectionStateChanged(m_device->getConnectionState());
}

void StatsApplet::setupUI()
{
    setFixedSize(340, 80);
    m_liveTitle->setText(tr("LIVE STREAM"));
    m_videoTitle->setText(tr("VIDEO INPUT"));
    m_bitrateTitle->setText(tr("BITRATE"));

    const QFont titleFont = CommonGui::font(QFont(QStringLiteral("Vyn Open Sans Bold"), 11));
    QFont value(QStringLiteral("Vyn Open Sans Semibold"), 16);
    value.setWeight(63);
    const QFont valueFont = CommonGui::font(value);

    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(15, 18, 15, 20);
    const QLabel* titles[] = {m_liveTitle, m_videoTitle, m_bitrateTitle};
    QLabel* values[] = {m_liveValue, m_videoValue, m_bitrateValue};
    for (int column = 0; column < 3; ++column) {
        auto* title = const_cast<QLabel*>(titles[column]);
        title->setFont(titleFont);
        setColour(title, kTitleColour);
        title->setTextFormat(Qt::PlainText);
        values[column]->setFont(valueFont);
        setColour(values[column], kValueColour);
        values[column]->setTextFormat(Qt::PlainText);
        grid->addWidget(title, 0, column, Qt::AlignCenter);
        grid->addWidget(values[column], 1, column, Qt::AlignCenter);
    }
    // Nothing is known until the device reports its stream state.
    showNotKnown(QString());
}

void StatsApplet::handleConnectionStateChanged(ConnectionState state)
{
    // Gone or not reachable: no values shown as live until the device answers again.
    if (state == ConnectionState::Interrupted || state == ConnectionState::Idle)
        showAway();
    if (state == ConnectionState::Connected) {
        m_timer->start();
        m_reconnectTimer->stop();
        m_reconnectDelayMs = m_reconnectFirstMs;
        m_reconnectAttempts = 0;
        m_retrying = false;
        return;
    }
    m_timer->stop();
    // A connection that ended, or an attempt to make it again that failed, is tried again.
    if (state == ConnectionState::Interrupted || (state == ConnectionState::Idle && m_retrying)) {
        m_retrying = true;
        scheduleReconnect();
    }
}

void StatsApplet::scheduleReconnect()
{
    if (m_reconnectTimer->isActive())
        return;
    m_reconnectTimer->start(m_reconnectDelayMs);
}

void StatsApplet::reconnect()
{
    if (!m_device || m_device->getConnectionState() == ConnectionState::Connected)
        return;
    ++m_reconnectAttempts;
    m_reconnectDelayMs = std::min(m_reconnectDelayMs * 2, m_reconnectLongestMs);
    if (m_device->reconnect())
        return; // the state follows; a failure comes back as Interrupted
    // No connection in place (USB): a new one to the unit, while it is still listed.
    KavoVisibleDevice* visible = m_device->getVisibleDevice();
    const std::shared_ptr<PotentialDevice> potential = visible ? visible->currentPotentialDevice() : nullptr;
    if (!potential) {
        scheduleReconnect();
        return;
    }
    std::unique_ptr<FerryLinkConnectedDevice> next;
    try {
        next = std::make_unique<FerryLinkConnectedDevice>(visible, potential);
    } catch (const std::exception& e) {
        qDebug("Unable to create connected device: %s", e.what());
        scheduleReconnect();
        return;
    }
    m_timer->disconnect(m_device.get());
    disconnect(m_device.get(), nullptr, this, nullptr);
    m_device->close();
    m_device = std::move(next);
    bindDevice();
}

void StatsApplet::showAway()
{
    m_away = true;
    m_liveValue->setText(tr("OFFLINE"));
    setColour(m_liveValue, kValueColour);
    m_videoValue->setText(QStringLiteral("--"));
    m_bitrateValue->setText(QStringLiteral("--"));
    //: %1 is the time of the device's last answer
    setToolTip(m_lastAnswer.isValid()
                   ? tr("The Ferry Link has not answered since %1.").arg(m_lastAnswer.toString(QStringLiteral("HH:mm:ss")))
                   : tr("The Ferry Link has not answered."));
}

void StatsApplet::showNotKnown(const QString& why)
{
    m_away = false;
    m_liveValue->setText(QStringLiteral("--"));
    setColour(m_liveValue, kValueColour);
    m_videoValue->setText(QStringLiteral("--"));
    m_bitrateValue->setText(QStringLiteral("--"));
    setToolTip(why);
}

void StatsApplet::updateStats(Protocols::StreamStatusBlock::Status status, Protocols::StreamStatusBlock::VideoMode mode,
                              int videoBitrate, int)
{
    using Status = Protocols::StreamStatusBlock::Status;
    m_away = false;
    setToolTip(QString());
    m_lastAnswer = QTime::currentTime();
    const bool onAir = status == Status::Streaming || status == Status::Flushing;
    m_liveValue->setText(onAir ? tr("ON AIR") : tr("OFF"));
    setColour(m_liveValue, onAir ? kOnAirColour : kValueColour);
    m_videoValue->setText(onAir ? videoModeToString(mode) : QStringLiteral("--"));
    m_bitrateValue->setText(onAir ? bitrateToString(videoBitrate) : QStringLiteral("--"));
}

QString StatsApplet::videoModeToString(Protocols::StreamStatusBlock::VideoMode mode)
{
    static const char* const kNames[] = {"1080p23.98", "1080p24", "1080p25",    "1080p29.97",
                                         "1080p30",    "1080p50", "1080p59.94", "1080p60"};
    const uint32_t index = uint32_t(mode);
    if (index >= 1 && index <= 8)
        return tr(kNames[index - 1]);
    return QStringLiteral("--");
}

QString StatsApplet::bitrateToString(int bitsPerSecond)
{
    if (bitsPerSecond <= 0)
        return QStringLiteral("--");
    const double megabits = double(bitsPerSecond) / 1000000.0;
    return megabits < 10 ? QString::asprintf("%.02lf Mb/s", megabits) : QString::asprintf("%.01lf Mb/s", megabits);
}

void StatsApplet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x19, 0x19, 0x19));
    painter.drawRoundedRect(rect(), 2, 2);
}
