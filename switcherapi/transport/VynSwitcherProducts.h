// Product tables of the transport: the USB product ids of the switchers, and the thresholds
// that pace file-transfer data per product.
#pragma once

#include <cstdint>
#include <vector>

// The 11 USB product ids of the maker's switchers (built once per process).
const std::vector<uint16_t>& kUSBProducts();

struct VynBulkPacing {
    int minSendFree;      // percent of the send window that must be free
    int minReceiveHealth; // percent
};

// Thresholds for a product id as returned by IVynSwitcherPrivate::GetProductId; products not in
// the table use 61 and 70.
VynBulkPacing VynBulkPacingForProduct(uint32_t productId);
