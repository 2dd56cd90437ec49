// The capture-card driver's per-frame metadata extension, declared with the other driver
// interfaces.
#pragma once

#include "PlexaAPI.h"
