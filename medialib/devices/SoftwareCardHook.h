// The control program's software-card hook: a card driver object of a software card, or null.
// This program has no software card: it always answers null.
#pragma once

#include "PlexaAPI.h"

extern "C" IPlexa* VellumAPICreatePlexaInstance(void);
