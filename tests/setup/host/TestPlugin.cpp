#include "TestPlugin.h"

#include "VisibleDevice.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <vector>

namespace {
const QString kName = QStringLiteral(TEST_PLUGIN_NAME);

QString setting(const char* key, const QString& fallback = QString())
{
    const QString value = qEnvironmentVariable(qPrintable(QStringLiteral("IXOR_TEST_PLUGIN_%1_%2").arg(kName, key)));
    return value.isEmpty() ? fallback : value;
}

QStringList list(const char* key)
{
    const QString v = setting(key);
    return v.isEmpty() ? QStringList() : v.split(QLatin1Char(','));
}

void record(const QString& who, const QString& call)
{
    QFile log(qEnvironmentVariable("IXOR_TEST_PLUGIN_LOG"));
    if (log.fileName().isEmpty() || !log.open(QIODevice::Append | QIODevice::Text))
        return;
    log.write((who + QLatin1Char(':') + call + QLatin1Char('\n')).toUtf8());
}

class TestDevice : public VisibleDevice {
public:
    TestDevice(Family* family, QString name) : VisibleDevice(family), m_name(std::move(name)) {}
    QString deviceName() const override { return m_name; }
    QString modelName() const override { return QStringLiteral("Test model"); }

private:
    QString m_name;
};

class TestFamily : public Family {
public:
    TestFamily(QMainWindow* window, QString name) : Family(window), m_name(std::move(name)) {}

    void destroy() override { log(QStringLiteral("destroy")); }
    QString getName() const override { return log(QStringLiteral("getName")), m_name; }
    bool isNetworkDiscoverable() const override
    {
        log(QStringLiteral("isNetworkDiscoverable"));
        return setting("DISCOVERABLE") == QLatin1String("1");
    }
    QWidget* getListView(DeviceList&, QWidget* parent) override
    {
        log(QStringLiteral("getListView"));
        if (setting("LISTVIEW") != QLatin1String("1"))
            return nullptr;
        return new QLabel(QStringLiteral("list of ") + m_name, parent);
    }
    QSet<QString> getBonjourServiceNames() const override
    {
        log(QStringLiteral("getBonjourServiceNames"));
        const QStringList names = list("SERVICES");
        return QSet<QString>(names.begin(), names.end());
    }
    void setAccentColour(QColor colour) override
    {
        log(QStringLiteral("setAccentColour ") + colour.name());
        Family::setAccentColour(colour);
    }
    void init() override
    {
        log(QStringLiteral("init"));
        const int devices = setting("DEVICES", QStringLiteral("0")).toInt();
        for (int i = 0; i < devices; ++i)
            announce(QStringLiteral("%1-device-%2").arg(m_name).arg(i + 1));
        if (setting("QUIT") == QLatin1String("1")) {
            QTimer::singleShot(0, this, [this] {
                if (!mainWindow()->close())
                    QCoreApplication::quit();
            });
        }
    }
    bool okToClose() const override
    {
        log(QStringLiteral("okToClose"));
        return setting("CLOSE") != QLatin1String("0");
    }
    bool handlesBonjourArrival(BonjourInfo const& info) override { return discovery("arrival", info, true); }
    bool handlesBonjourRemoval(BonjourInfo const& info) override { return discovery("removal", info, false); }
    bool handlesBonjourUpdate(BonjourInfo const& info) override { return discovery("update", info, false); }
    QStringList getCrossMenuOptions() override
    {
        log(QStringLiteral("getCrossMenuOptions"));
        return list("MENU");
    }
    void onCrossMenuSelect(QString option) override { log(QStringLiteral("onCrossMenuSelect ") + option); }
    QString getBuildInfo() const override { return log(QStringLiteral("getBuildInfo")), m_name + QStringLiteral(" build"); }

private:
    void log(const QString& call) const { record(m_name, call); }
    void announce(const QString& name)
    {
        m_devices.push_back(std::make_unique<TestDevice>(this, name));
        emit deviceArrived(m_devices.back().get());
    }
    bool discovery(const char* what, BonjourInfo const& info, bool arrival)
    {
        log(QStringLiteral("%1 %2 %3 %4")
                .arg(QLatin1String(what), QString::fromStdString(info.device().name),
                     QString::fromStdString(info.hostName))
                .arg(info.port));
        if (setting("ACCEPT") != QLatin1String("1"))
            return false;
        if (arrival)
            announce(QString::fromStdString(info.device().name));
        return true;
    }

    QString m_name;
    std::vector<std::unique_ptr<TestDevice>> m_devices;
};
} // namespace

bool TestSetupPlugin::initialise(QDir pluginDir, QMainWindow* mainWindow)
{
    record(kName, QStringLiteral("initialise ") + pluginDir.absolutePath());
    if (setting("INIT") == QLatin1String("0"))
        return false;
    const int count = setting("FAMILIES", QStringLiteral("1")).toInt();
    for (int i = 0; i < count; ++i)
        m_families.append(new TestFamily(mainWindow, count == 1 ? kName : QStringLiteral("%1%2").arg(kName).arg(i + 1)));
    return true;
}

const QVector<Family*>& TestSetupPlugin::families() const
{
    record(kName, QStringLiteral("families"));
    return m_families;
}
