// The tests' application objects are never destroyed, so the transfer cache would outlive the
// last test: its worker could still be clearing the cache folder (each fixture unbinds the cache
// as it ends) while exit destroys Qt's globals. Any program that includes this stops the cache's
// worker and readers once its tests have run and before it exits (the cache object stays).
#pragma once

#include "TransferCache.h"

#include <gtest/gtest.h>

namespace mediatest {

class CacheEndsWithTheTests : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest&) override { TransferCache::stopInstance(); }
};

inline const bool kCacheEndsWithTheTests = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CacheEndsWithTheTests);
    return true;
}();

} // namespace mediatest
