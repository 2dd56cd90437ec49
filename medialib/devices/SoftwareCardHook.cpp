/*
 * Provides the plain C entry point, which hands out no card.
 */
#include "SoftwareCardHook.h"

extern "C" IPlexa* VellumAPICreatePlexaInstance(void) { return nullptr; }
