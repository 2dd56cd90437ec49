// A simulated unit plugged into a loopback bus, for the class-interface tests.
#pragma once

#include "SimUSBUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

class UnitTest : public testing::Test {
protected:
    void start(sim::SimUnitState initial = sim::SimUnitState())
    {
        if (initial.productId == 0)
            initial.productId = 0x12ab;
        unit = std::make_unique<sim::SimUSBUnit>(bus, initial);
        unit->plug();
    }
    // The device on the bus once it has come back in the boot mode.
    Vyn::USB::IUSBDevice* waitForMode(uint8_t bootMode)
    {
        const bool back = unit->waitUntil([bootMode](const sim::SimUnitState& s) { return s.bootMode == bootMode; },
                                          std::chrono::seconds(5));
        for (int i = 0; back && i < 500 && !unit->device(); ++i)
            unit->waitUntil([](const sim::SimUnitState&) { return false; }, std::chrono::milliseconds(10));
        return unit->device();
    }
    void TearDown() override { unit.reset(); }

    Vyn::Loopback::FakeBus bus;
    std::unique_ptr<sim::SimUSBUnit> unit;
};
