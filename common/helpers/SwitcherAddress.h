// The check of a switcher address typed by a user ("HOST" or "HOST:PORT") before anything is
// sent to it: HOST an IPv4 address in dotted form or a host name, PORT a number from 1 to 65535
// (9910 when left out). The command-line client and the export host refuse with its reason.
#pragma once

#include <string>

// Why `address` is not one the switcher API library can reach; empty when it is one.
std::string SwitcherAddressProblem(const std::string& address);
