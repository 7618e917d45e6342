// The load's players on two instances while PostgreSQL drops every connection of the database
// again and again, as its restart would: a request caught by it fails whole or is settled by
// asking whether its commit was kept, so the database still holds exactly what the answers imply.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "service/ServiceFixture.h"
#include "support/ServiceLoad.h"

namespace {

class ServiceLoadDroppedConnectionsTest : public ServiceFixture {
protected:
    StoreKind storeKind() const override { return StoreKind::Postgres; }

    // Ends every other session on the database, as a restarting server does.
    void dropConnections() {
        PGconn* admin = PQconnectdb(postgresAddress_.c_str());
        PGresult* result = PQexec(admin,
                                  "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                  " WHERE datname = current_database() AND pid <> pg_backend_pid()");
        PQclear(result);
        PQfinish(admin);
    }
};

TEST_F(ServiceLoadDroppedConnectionsTest, TheDatabaseHoldsWhatTheAnswersImplyAcrossDroppedConnections) {
    auto instances = ServiceLoad::Instances::start([this] { return openStore(); }, 2);
    ASSERT_TRUE(instances);
    ServiceLoad::Options options;
    options.players = 8;
    options.rounds = 5;
    options.limit = std::chrono::seconds(120);
    std::atomic<bool> done{false};
    std::atomic<int> drops{0};
    std::thread dropper([&] {
        // Paced, not timed: however long the run takes, connections keep being dropped under it.
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            dropConnections();
            ++drops;
        }
    });
    ServiceLoad::Figures figures = ServiceLoad::run(*instances, options);
    done = true;
    dropper.join();
    EXPECT_GT(drops.load(), 0);
    EXPECT_GT(figures.requests, options.players * 2);
    EXPECT_EQ(figures.inconsistency, "") << figures.failures << " requests failed on the way";
}

} // namespace
