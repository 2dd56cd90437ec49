// A fixture base that puts back the dispatch level and the band pool's thread count a test
// changed, so the next test starts from the defaults.
#pragma once

#include <gtest/gtest.h>

#include "Acceleration.h"

template <class Base = ::testing::Test>
class RestoresAcceleration : public Base {
protected:
    void SetUp() override { saved_ = Vyn::PixelConversion::ActiveSimdLevel(); }
    void TearDown() override
    {
        Vyn::PixelConversion::SetSimdLevel(saved_);
        Vyn::PixelConversion::SetConversionThreads(0);
    }
    Vyn::PixelConversion::SimdLevel saved_ = Vyn::PixelConversion::SimdLevel::kScalar;
};
