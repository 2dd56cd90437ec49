// A connection with the base's behaviour and fixed answers for its pure operations.
#pragma once

#include "IxorConnection.h"

// Stubs the base's pure operations with constants, so a test can own a connection and watch its
// signals without a device. Only the adjustment given at construction varies the answers.
class TestConnection : public IxorConnection {
public:
    explicit TestConnection(unsigned short productId, int adjustment = AdjustOverNetwork)
        : IxorConnection(productId, nullptr), m_adjustment(adjustment)
    {
    }
    void launchConnection() override {}
    bool isConnected() const override { return false; }
    // Derived from the adjustment, so this and currentConnectionAdjustment() cannot contradict
    // each other.
    bool isUsbConnection() const override { return m_adjustment == AdjustOverUsb; }
    int currentConnectionAdjustment() const override { return m_adjustment; }
    QString deviceName() const override { return QString(); }
    bool setDeviceName(const QString&) override { return false; }
    NetworkInfo networkInfo() const override { return NetworkInfo(); }
    bool isFirmwareUpToDate() override { return true; }
    bool isLanguageUpToDate() override { return true; }

private:
    int m_adjustment;
};
