#pragma once

// The text block protocol library: blocks and their codec, descriptions, value codecs, help
// syntax, the protocol's own blocks, and the client and server connections on Qt sockets.
#include "Block.h"
#include "BlockDescription.h"
#include "BlockServer.h"
#include "ClientConnection.h"
#include "Help.h"
#include "Preamble.h"
#include "StringUtils.h"
#include "TagCodec.h"
#include "Transport.h"
