// A bounded run of the load benchmark's players: afterwards the database holds exactly what
// their answers imply, on one SQLite instance and on two instances sharing one PostgreSQL.
#include <gtest/gtest.h>

#include "service/ServiceFixture.h"
#include "support/ServiceLoad.h"

class ServiceLoadTest : public StoreParameterisedServiceFixture {};

INSTANTIATE_TEST_SUITE_P(Stores, ServiceLoadTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);

TEST_P(ServiceLoadTest, TheDatabaseHoldsWhatThePlayersAnswersImply) {
    int instanceCount = storeKind() == StoreKind::Postgres ? 2 : 1;
    auto instances = ServiceLoad::Instances::start([this] { return openStore(); }, instanceCount);
    ASSERT_TRUE(instances);
    ServiceLoad::Options options;
    options.players = 8;
    options.rounds = 5;
    options.limit = std::chrono::seconds(60);
    ServiceLoad::Figures figures = ServiceLoad::run(*instances, options);
    EXPECT_EQ(figures.failures, 0);
    EXPECT_GT(figures.requests, options.players * 2);
    EXPECT_EQ(figures.inconsistency, "");
}
