// A USB unit double for the update controller: a device whose preparation and programming
// succeed (it records what is written and may ask to be reconnected first) inside a USB unit
// model with a MAC text, as the controller sees a unit plugged in.
#pragma once

#include "IxorUSBImplDevices.h"
#include "USBIxor.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class ReadyUsbDevice : public Vyn::IxorUSBImpl::IDevice {
public:
    explicit ReadyUsbDevice(uint16_t product) : productId(product) {}

    bool isDeviceReady() override { return true; }
    bool hasUix() override { return uix; }
    bool hasZynqUsb() override { return zynqUsb; }
    bool isConnectedToZynqUsb() override { return connectedToZynqUsb; }
    bool getMACAddress(std::string&) override { return false; }
    bool getCurrentLanguage(std::string& code) override
    {
        code = language;
        return !language.empty();
    }
    bool firmwareIsCurrent() override { return firmwareCurrent; }
    bool languageIsCurrent() override { return languageCurrent; }
    bool getProductId(uint16_t& id) override
    {
        id = productId;
        return true;
    }
    bool getDeviceVersion(uint16_t& version) override
    {
        ++versionReads; // once by the unit model, then once per update run
        version = 0x0100;
        return true;
    }
    bool prepareForProgram(bool& mustReconnect) override
    {
        ++preparations;
        mustReconnect = reconnectFirst;
        return true;
    }
    bool getCPUFirmwareVersion(uint8_t&) override { return false; }
    bool getCPUFirmwareChecksum(uint32_t&) override { return false; }
    bool program(Vyn::Vovuvazar::ProgramType type, uint8_t, uint32_t, const uint8_t* data, uint32_t length,
                 Vyn::IxorUSBImpl::ProgressFunction progress, void* user) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_types.push_back(int(type));
            m_written.emplace_back(data, data + length);
        }
        progress(user, 1.0f);
        return true;
    }
    bool readRegister8(uint16_t, uint8_t&, uint8_t) override { return false; }
    bool writeRegister8(uint16_t, uint8_t, uint8_t*) override { return false; }

    // Written on the update's worker; read once it has finished.
    std::vector<int> programmedTypes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_types;
    }
    std::vector<std::vector<uint8_t>> written()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }

    uint16_t productId;
    bool uix = false;
    bool zynqUsb = false;
    bool connectedToZynqUsb = false;
    bool firmwareCurrent = false;
    bool languageCurrent = true;
    bool reconnectFirst = false;
    std::string language;
    int preparations = 0;
    std::atomic<int> versionReads{0};

private:
    std::mutex m_mutex;
    std::vector<int> m_types;
    std::vector<std::vector<uint8_t>> m_written;
};

class ReadyUsbUnit : public USBIxor {
public:
    ReadyUsbUnit(ReadyUsbDevice* device, const QString& mac) : USBIxor(device), m_device(device)
    {
        m_mac = mac;
        m_name = QStringLiteral("Desk");
        m_ready = true;
    }
    IxorUSBConnection* createConnection() override { return nullptr; }
    Vyn::IxorUSBImpl::IDevice* getUsbDevice() const override { return m_device; }
    void updateFriendlyName() override {}

private:
    ReadyUsbDevice* m_device;
};
