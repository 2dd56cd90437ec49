// The waiter on the program's own transfer queue.
#include "MediaTransferQueue.h"
#include "TransferQueueWaiter.h"

TransferQueueWaiter::TransferQueueWaiter(IVynSwitcher* switcher)
    : TransferQueueWaiter(switcher, TransferQueue::GetInstance())
{
}
