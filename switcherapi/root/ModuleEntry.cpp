// The module's own translation unit; the entry points live in the linked parts.
#include "VynSwitcherAPI.h"
