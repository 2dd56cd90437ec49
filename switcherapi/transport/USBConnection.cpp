#include "USBConnection.h"

USBConnection::USBConnection(USBConnectionClientDelegate& delegate)
    : delegate_(delegate)
{
}

USBConnection::~USBConnection()
{
    disconnect();
}

bool USBConnection::start(const std::vector<uint16_t>&)
{
    started_ = true;
    return true;
}

bool USBConnection::hasUSBDevice()
{
    return false;
}

bool USBConnection::connected() const
{
    return false;
}

bool USBConnection::connect()
{
    return false;
}

void USBConnection::disconnect()
{
}

bool USBConnection::send(unsigned long, const void*)
{
    return true;
}

void USBConnection::flush()
{
}

bool USBConnection::writeSendbuffer(unsigned long, const void*)
{
    return false;
}

void USBConnection::connectionClosed()
{
    (void)delegate_;
}
