// The control program's start-up sequence and restart loop.
#pragma once

#include <functional>

class SwitcherApplication;
class SwitcherWindow;

extern "C" int main_internal(int argc, char** argv);

// Called on every pass once the window is built (before any dialog or the event loop runs).
void setControlPassHook(std::function<void(SwitcherApplication&, SwitcherWindow&, int pass)> hook);
