/*
 * Holds the destructors of the device interfaces and the default answers of the input operations,
 * so that an input class overrides just what its hardware supports. The defaults write none of
 * their output arguments, so a caller has to look at the result before it reads them.
 */
#include "Device.h"

namespace MediaLib {

// Under the Itanium C++ ABI each of these out-of-line destructors is its class's key function,
// which puts the vtable into this one object file.
DeviceInputDelegate::~DeviceInputDelegate() = default;
DeviceOutputDelegate::~DeviceOutputDelegate() = default;
DeckControlDelegate::~DeckControlDelegate() = default;
DeviceInput::~DeviceInput() = default;
DeviceOutput::~DeviceOutput() = default;
DeckControl::~DeckControl() = default;
Device::~Device() = default;

// The pool comes by value, so the reference passed in is released on return.
void DeviceInput::setBufferPool(std::shared_ptr<BufferPool>) {}

Errors::Error DeviceInput::getCodecDescriptor(GenericCodecDescriptor&) { return Errors::GeneralFailure; }

bool DeviceInput::supportsFormat(const ClipFormat&) const { return false; }

Errors::Error DeviceInput::plexaUpdateVideoModes() { return Errors::GeneralFailure; }

Errors::Error DeviceInput::plexaGetVideoModes(PlexaVideoMode::List&) { return Errors::GeneralFailure; }

HRESULT DeviceInput::plexaSetScreenPreviewCallback(IPlexaScreenPreviewCallback*) { return Errors::GeneralFailure; }

Errors::Error DeviceInput::plexaGetCurrentMode(ClipFormat&, bool&) { return Errors::GeneralFailure; }

Errors::Error DeviceInput::streamingGetVideoModes(std::vector<StreamingVideoMode>&) { return Errors::GeneralFailure; }

Errors::Error DeviceInput::streamingSetEncodingParameters(const std::string&, std::string&)
{
    return Errors::GeneralFailure;
}

Errors::Error DeviceInput::streamingGetEncodingParameters(std::string&) { return Errors::GeneralFailure; }

Errors::Error DeviceInput::streamingGetDefaultEncodingParameters(std::string&) { return Errors::GeneralFailure; }

Errors::Error DeviceInput::streamingGetCurrentMode(ClipFormat&) { return Errors::GeneralFailure; }

Errors::Error DeviceInput::streamingGetCurrentModeForParameters(const std::string&, ClipFormat&)
{
    return Errors::GeneralFailure;
}

Errors::Error DeviceInput::streamingGetCurrentBitrateInfoForParameters(const std::string&, unsigned&, unsigned&,
                                                                        unsigned&)
{
    return Errors::GeneralFailure;
}

} // namespace MediaLib
