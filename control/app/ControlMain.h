// The control program's start-up sequence and restart loop.
#pragma once

#include <functional>

class QString;
class SwitcherApplication;
class SwitcherWindow;

extern "C" int main_internal(int argc, char** argv);

// Reads the command line before any application object exists: -1 to go on (with the address
// of --address A or --address=A, if given), else the exit code (0 after --help or -h; 2, with the
// usage on stderr, for an option that is neither ours nor one of Qt's own, or a bad address).
int parseControlArguments(int argc, char** argv, QString& address);

// Called on every pass once the window is built (before any dialog or the event loop runs).
void setControlPassHook(std::function<void(SwitcherApplication&, SwitcherWindow&, int pass)> hook);
