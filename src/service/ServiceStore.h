#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// A value in or out of the store: SQL NULL, an integer or a text.
using StoreValue = std::variant<std::nullptr_t, long long, std::string>;

// One result row, with tolerant readers (NULL reads as 0 or "").
struct StoreRow {
    std::vector<StoreValue> values;

    long long integer(std::size_t column) const;
    std::string text(std::size_t column) const;
};

// Thrown by a store when a statement fails; the service turns it into an error answer.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when the connection broke while a transaction was being committed and the database could
// not be asked afterwards whether it was: the work may or may not have been kept.
class StoreOutcomeUnknown : public StoreError {
public:
    using StoreError::StoreError;
};

// The service's storage: plain SQL with "?" parameters, in transactions. SqliteStore (one file)
// and PostgresStore (a database server several service instances share) implement it. The SQL
// is the part both speak: upserts with ON CONFLICT, RETURNING, no scalar MAX; tables are
// written with SQLite's column types (a server store maps them).
class ServiceStore {
public:
    virtual ~ServiceStore() = default;

    // How a transaction is kept apart from the ones running beside it.
    enum class Isolation {
        // As if transactions ran one at a time, whatever they read and write.
        Serial,
        // Each statement sees what was committed before it. The work serialises what it reads
        // and then changes with lockKey, and claims shared rows with conditional updates
        // (UPDATE … WHERE the value it read … RETURNING); a unique key taken by a concurrent
        // transaction, or a deadlock, runs it again.
        Locked,
        // Locked, and expected to only read: a store may run it beside the writer and other
        // readers, and moves it to the writer (running work again) at its first change.
        LockedReads,
    };

    virtual void execute(const std::string& sql, const std::vector<StoreValue>& parameters = {}) = 0;
    virtual std::vector<StoreRow> query(const std::string& sql, const std::vector<StoreValue>& parameters = {}) = 0;
    // Runs work as one transaction: committed when work returns, rolled back when it throws (the
    // exception goes on). A commit whose outcome cannot be learnt throws StoreOutcomeUnknown; any
    // other StoreError means not kept. A store whose database gives up a transaction in favour of
    // a concurrent one runs work again, so work sets its results rather than adding to them.
    virtual void transaction(const std::function<void()>& work, Isolation isolation) = 0;
    void transaction(const std::function<void()>& work) { transaction(work, Isolation::Serial); }
    // Inside a transaction: waits until no other transaction holds `key`, then holds it until
    // this one ends. A store whose writers run one at a time has nothing to wait for.
    virtual void lockKey(long long key) { (void)key; }
    // Whether transactions may run side by side on several threads; otherwise the caller
    // serialises them.
    virtual bool runsConcurrently() const { return false; }
    // Called first inside the transaction that migrates the schema, so that servers starting
    // together migrate one after the other.
    virtual void lockSchema() {}

    // The first row's first column as an integer, or fallback when there is no row.
    long long queryInteger(const std::string& sql, const std::vector<StoreValue>& parameters, long long fallback = 0);
};
