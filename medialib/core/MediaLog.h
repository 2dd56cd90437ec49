// The media library's only log sink: a plain function of one NUL-terminated 8-bit text, set with
// setLogger (empty switches logging off). Nothing is composed while no sink is set.
#pragma once

namespace MediaLib {

using LoggerFunc = void (*)(const char* text);

void setLogger(LoggerFunc func);
LoggerFunc logger();
// printf-style line to the sink, when one is set.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace MediaLib
