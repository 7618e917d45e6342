// How the stores keep transactions apart: changes serialised by a locked key add up with nothing
// run again, a read that turns out to write is applied, and reads go on while a writer works.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include "ServiceFixture.h"

namespace {

using Isolation = ServiceStore::Isolation;

class StoreIsolationTest : public StoreParameterisedServiceFixture {
protected:
    void SetUp() override {
        StoreParameterisedServiceFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        store_ = openStore();
        ASSERT_TRUE(store_);
        store_->execute("CREATE TABLE probe_counters (id INTEGER PRIMARY KEY, v INTEGER NOT NULL)");
        store_->execute("INSERT INTO probe_counters (id, v) VALUES (1, 0), (2, 0)");
    }
    long long value(long long id) { return store_->queryInteger("SELECT v FROM probe_counters WHERE id = ?", {id}); }

    std::unique_ptr<ServiceStore> store_;
};

long long retried(ServiceStore& store) {
    auto* postgres = dynamic_cast<PostgresStore*>(&store);
    return postgres ? postgres->conflictsRetried() : 0;
}

// Read, then written back one more: without the key's lock, READ COMMITTED transactions side by
// side would lose increments.
TEST_P(StoreIsolationTest, ChangesOfOneLockedKeyAddUpWithNothingRunAgain) {
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    std::unique_ptr<ServiceStore> other = openStore();  // a second instance on the same database
    ASSERT_TRUE(other);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        ServiceStore& store = t % 2 == 0 ? *store_ : *other;
        threads.emplace_back([&store, &start] {
            start.arrive_and_wait();
            for (int i = 0; i < kEach; ++i)
                store.transaction(
                    [&] {
                        store.lockKey(1);
                        long long v = store.queryInteger("SELECT v FROM probe_counters WHERE id = 1", {});
                        store.execute("UPDATE probe_counters SET v = ? WHERE id = 1", {v + 1});
                    },
                    Isolation::Locked);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(value(1), kThreads * kEach);
    EXPECT_EQ(retried(*store_) + retried(*other), 0) << "a lock waits; it gives nothing up";
}

TEST_P(StoreIsolationTest, AReadThatWritesIsAppliedOnceAndAThrowLeavesNothing) {
    int runs = 0;
    store_->transaction(
        [&] {
            ++runs;
            long long v = store_->queryInteger("SELECT v FROM probe_counters WHERE id = 2", {});
            store_->execute("UPDATE probe_counters SET v = ? WHERE id = 2", {v + 5});
        },
        Isolation::LockedReads);
    EXPECT_EQ(value(2), 5);
    EXPECT_GE(runs, 1);
    EXPECT_THROW(store_->transaction(
                     [&] {
                         store_->execute("UPDATE probe_counters SET v = 99 WHERE id = 2");
                         throw StoreError("refused");
                     },
                     Isolation::LockedReads),
                 StoreError);
    EXPECT_EQ(value(2), 5) << "rolled back";
    store_->transaction([&] { EXPECT_EQ(value(2), 5); }, Isolation::LockedReads);
}

// A writer holds its transaction open until a read that started after it has finished: the read
// neither waits for the writer nor sees its uncommitted change.
TEST_P(StoreIsolationTest, AReadGoesOnWhileAWriterHoldsItsTransaction) {
    std::promise<void> writing, readDone;
    std::future<void> readFinished = readDone.get_future();
    std::thread writer([&] {
        store_->transaction(
            [&] {
                store_->execute("UPDATE probe_counters SET v = 7 WHERE id = 1");
                writing.set_value();
                // Generous: a read blocked behind this writer fails the test instead of hanging it.
                readFinished.wait_for(std::chrono::seconds(60));
            },
            Isolation::Locked);
    });
    writing.get_future().wait();
    long long seen = -1;
    store_->transaction([&] { seen = value(1); }, Isolation::LockedReads);
    readDone.set_value();
    writer.join();
    EXPECT_EQ(seen, 0) << "the read saw only what was committed";
    EXPECT_EQ(value(1), 7);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreIsolationTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         storeName);

} // namespace
