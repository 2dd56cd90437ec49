// A picture a test keeps to look at (a widget grabbed, a screenshot) or gives the program to read,
// saved in the format its name's suffix says unless one is given, as QImage::save does; a save
// that fails names the file and why. Tests keep them in the case's own folder under TMPDIR
// (TestFolder.h), never in the build tree. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

namespace testsupport {

inline ::testing::AssertionResult savedPicture(const QImage& picture, const QString& path, const char* format = nullptr,
                                               int quality = -1)
{
    const auto failure = [&](const QString& why) {
        return ::testing::AssertionFailure() << "the picture could not be saved as " << path.toStdString() << ": "
                                             << why.toStdString();
    };
    if (picture.isNull())
        return failure(QStringLiteral("it is empty"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failure(file.errorString());
    QImageWriter writer(&file, format);
    writer.setQuality(quality);
    if (!writer.write(picture))
        return failure(writer.errorString());
    if (!file.flush())
        return failure(file.errorString());
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
