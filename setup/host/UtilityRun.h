// The setup utility's run once its window is made: the event loop until the window closes or a
// termination signal (SIGINT, SIGTERM, SIGHUP) ends it; a signal that ends it with the window open
// closes the window as a user's close does, so that every open card puts its device back first.
#pragma once

class AdminUtilityWindow;
class SingleApplication;

// Returns the loop's exit code: the first ending tells it, the signal's number after a signal and
// 0 after the window's close (a signal while that close waits for the cards included).
int runUtility(SingleApplication& app, AdminUtilityWindow& window);
