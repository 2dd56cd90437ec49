// The tests' application objects are never destroyed, so the transfer cache would outlive the
// last test: its worker could still be clearing the cache folder (each fixture unbinds the cache
// as it ends) while exit destroys Qt's globals, and so could a queue's file load on Qt's global
// pool (the application's destructor would wait for that pool). Any program that includes this
// waits for the pool and stops the cache's worker and readers once its tests have run and before
// it exits, until those threads are gone (the cache object stays).
#pragma once

#include "ThreadsGone.h"
#include "TransferCache.h"

#include <QThreadPool>

#include <cstdio>

#include <gtest/gtest.h>

namespace mediatest {

class CacheEndsWithTheTests : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        // None once an application object has ended (its destructor waited for the pool).
        if (QThreadPool* pool = QThreadPool::globalInstance())
            pool->waitForDone();
        TransferCache::stopInstance();
        // Their threads may still be letting Qt's data for them go.
        if (!testsupport::awaitThreadsGone({QStringLiteral("Thread (pooled)"), QStringLiteral("TransferCache")}))
            std::fprintf(stderr, "the pool's or the transfer cache's threads still run at exit: %s\n",
                         qPrintable(testsupport::otherThreadNames().join(QStringLiteral(", "))));
    }
};

inline const bool kCacheEndsWithTheTests = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CacheEndsWithTheTests);
    return true;
}();

} // namespace mediatest
