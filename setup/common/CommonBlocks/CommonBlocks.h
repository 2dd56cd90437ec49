#pragma once

// The common blocks every block-protocol device speaks, and the client-side handlers that hold
// what a device reported and send the user's changes.
#include "AbstractBlockProtocolClient.h"
#include "BlockHandlers.h"
#include "ChangeSet.h"
#include "DeviceInfoHandlers.h"
#include "FirmwareUpdateBlock.h"
#include "IdentityBlock.h"
#include "NetworkBlock.h"
#include "NetworkHandlers.h"
#include "NetworkInterfaceBlock.h"
#include "Ping.h"
#include "ShutdownBlock.h"
#include "UISettingsBlock.h"
#include "VersionBlock.h"
