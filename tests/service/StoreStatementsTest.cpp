// Statements the stores keep prepared between calls: one that failed runs again, and one kept on
// a connection still sees what another connection committed since.
#include <gtest/gtest.h>

#include "ServiceFixture.h"

namespace {

// Runs on both kinds of store; each test opens its own connections instead of going through a
// service.
class StoreStatementsTest : public StoreParameterisedServiceFixture {};

TEST_P(StoreStatementsTest, AKeptStatementRunsAgainAfterAFailureAndSeesOtherConnectionsWrites) {
    std::unique_ptr<ServiceStore> mine = openStore();
    std::unique_ptr<ServiceStore> other = openStore();
    ASSERT_TRUE(mine && other);
    const std::string insert = "INSERT INTO probe_rows (id, v) VALUES (?, ?)";
    const std::string sum = "SELECT SUM(v) FROM probe_rows";
    mine->execute("CREATE TABLE probe_rows (id INTEGER PRIMARY KEY, v INTEGER)");

    mine->execute(insert, {1LL, 10LL});
    EXPECT_THROW(mine->execute(insert, {1LL, 11LL}), StoreError) << "a key taken";
    EXPECT_NO_THROW(mine->execute(insert, {2LL, 20LL})) << "the same statement after its failure";
    EXPECT_NO_THROW(mine->execute(insert, {3LL, nullptr})) << "a NULL where a number went before";
    // SUM passes over the NULL row, so the total is 10 + 20.
    EXPECT_EQ(mine->queryInteger(sum, {}), 30);

    other->execute("UPDATE probe_rows SET v = 25 WHERE id = 2");
    // Row 2 went from 20 to 25 through the other store, so the sum is 10 + 25; 30 would mean the
    // kept statement had answered from old data.
    EXPECT_EQ(mine->queryInteger(sum, {}), 35) << "a kept statement reads what was committed since";

    mine->transaction([&] {
        // The transaction sees its own uncommitted row: 35 + 5 = 40.
        mine->execute(insert, {4LL, 5LL});
        EXPECT_EQ(mine->queryInteger(sum, {}), 40);
    });
    EXPECT_EQ(other->queryInteger(sum, {}), 40) << "committed with kept statements";
    EXPECT_THROW(mine->transaction([&] {
        // This insert is valid by itself; the failing SELECT after it must take it back too, which
        // leaves the 4 rows committed before.
        mine->execute(insert, {5LL, 1LL});
        mine->execute("SELECT no_such_column FROM probe_rows");
    }),
                 StoreError);
    EXPECT_EQ(other->queryInteger("SELECT COUNT(*) FROM probe_rows", {}), 4) << "rolled back whole";
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreStatementsTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         storeName);

} // namespace
