// How gtest prints Qt's text and bytes in a failed check: as quoted text ("wav", "24"), not as the
// bytes of the object; bytes that are no text as their size and first bytes in hex. Long values
// are cut, marked where. Header-only; OutsideTool.h brings it to every test that reads a tool.
#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE

inline void PrintTo(const QString& text, std::ostream* os)
{
    constexpr int kShown = 4000;
    *os << '"' << text.left(kShown).toStdString() << '"';
    if (text.size() > kShown)
        *os << "… (" << text.size() << " characters)";
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    constexpr int kShown = 4000;
    for (const char c : bytes) {
        if ((c < ' ' && c != '\n' && c != '\t' && c != '\r') || c == '\x7f') {
            *os << bytes.size() << " bytes: " << bytes.left(64).toHex(' ').toStdString()
                << (bytes.size() > 64 ? " …" : "");
            return;
        }
    }
    *os << '"' << bytes.left(kShown).toStdString() << '"';
    if (bytes.size() > kShown)
        *os << "… (" << bytes.size() << " bytes)";
}

QT_END_NAMESPACE
