#include "FirmwareKeys.h"

#include <QByteArray>
#include <QSettings>

#include <mutex>
#include <optional>

namespace {

std::mutex s_mutex;
std::optional<FirmwareKeys::Value> s_shared;
std::optional<FirmwareKeys::Value> s_upload;

FirmwareKeys::Value fromSettings(const char* key)
{
    FirmwareKeys::Value value{};
    QSettings settings;
    const QByteArray hex = settings.value(QStringLiteral("Firmware/%1").arg(QLatin1String(key))).toByteArray();
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (bytes.size() == static_cast<int>(value.size()))
        std::copy(bytes.begin(), bytes.end(), value.begin());
    return value;
}

} // namespace

namespace FirmwareKeys {

Value packageSharedValue()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_shared ? *s_shared : fromSettings("PackageSharedValue");
}

Value uploadKeyConstant()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_upload ? *s_upload : fromSettings("UploadKeyConstant");
}

void setPackageSharedValue(const Value& value)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_shared = value;
}

void setUploadKeyConstant(const Value& value)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_upload = value;
}

void clear()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_shared.reset();
    s_upload.reset();
}

} // namespace FirmwareKeys
