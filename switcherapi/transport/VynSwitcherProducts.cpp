#include "VynSwitcherProducts.h"

#include "VynProducts.h"

#include <iterator>

// Both tables come from the shared product table, which the simulator and the control program
// read too.

// Never destroyed: a connect attempt still starting while its host process exits reads it after
// the exit handlers have run.
const std::vector<uint16_t>& kUSBProducts()
{
    static const std::vector<uint16_t>* ids =
        new std::vector<uint16_t>(std::begin(VynProducts::kUSBProducts), std::end(VynProducts::kUSBProducts));
    return *ids;
}

VynBulkPacing VynBulkPacingForProduct(uint32_t productId)
{
    const VynProducts::PacingRow row = VynProducts::PacingForProduct(productId);
    return VynBulkPacing{row.minFreeWindowPercent, row.minReceiveHealthPercent};
}
