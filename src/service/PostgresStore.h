#pragma once

#include <condition_variable>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/ServiceStore.h"

struct pg_conn;

// The service's store on a PostgreSQL server (libpq), for several service instances sharing
// one world. A Serial transaction is SERIALIZABLE: the database decides its races by giving up
// all but one of the conflicting transactions, and this store runs those again. A Locked one is
// READ COMMITTED: the service locks the keys it changes (an advisory lock held to the end of the
// transaction) and claims shared rows with conditional updates, so nothing is given up but a
// unique key taken at the same moment or a deadlock. A transaction whose connection broke before
// its end (the server rolled it back, as when it restarts) runs again on the connection opened
// anew. A pool of connections lets one instance serve several requests at once; each keeps the
// statements it ran prepared. A transaction's BEGIN and key locks travel with its first
// statement, and the id of a writing transaction with its first change, in one round trip.
class PostgresStore : public ServiceStore {
public:
    // Connections of one instance: one per core, within these bounds.
    static constexpr int kMinConnections = 4;
    static constexpr int kMaxConnections = 32;
    static int defaultConnections();
    // Attempts of one transaction against concurrent ones before the request fails.
    static constexpr int kMaxAttempts = 40;
    // Times a commit whose answer was lost is asked after on a new connection.
    static constexpr int kStatusAttempts = 5;
    // How long connecting may take, unless the address sets connect_timeout.
    static constexpr int kConnectSeconds = 10;
    // Statements kept prepared on each connection at most (SQL built from values must not grow
    // the server's memory forever); beyond it a statement is sent whole each time.
    static constexpr std::size_t kMaxPrepared = 256;

    // Null when the server cannot be reached or refuses the login (logged without secrets).
    // `address` is a libpq connection string or URI ("postgresql://user@host:port/db"); 0
    // connections: defaultConnections().
    static std::unique_ptr<PostgresStore> open(const std::string& address, int connections = 0);
    // Whether a --database value names a PostgreSQL server.
    static bool isAddress(const std::string& text);
    // The address without its password, for logs and messages.
    static std::string describe(const std::string& address);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    void execute(const std::string& sql, const std::vector<StoreValue>& parameters = {}) override;
    std::vector<StoreRow> query(const std::string& sql, const std::vector<StoreValue>& parameters = {}) override;
    using ServiceStore::transaction;
    void transaction(const std::function<void()>& work, Isolation isolation) override;
    bool runsConcurrently() const override { return true; }
    void lockSchema() override;
    void lockKey(long long key) override;

    int connectionCount() const { return static_cast<int>(all_.size()); }
    // Transactions run again because a concurrent one won (for the load figures).
    long long conflictsRetried() const { return conflicts_; }

private:
    class Lease;
    struct Statement {
        std::string sql;
        std::vector<StoreValue> parameters;
    };
    // What this store knows of one connection's session and of the transaction it runs.
    struct Session {
        // Prepared statement names by SQL text and parameter types.
        std::unordered_map<std::string, std::string> prepared;
        // Sent ahead of the transaction's next statement: its BEGIN, its key locks.
        std::vector<Statement> queued;
        bool begun = false;
        // The transaction's id once it changed something (asked with its first change).
        std::string transactionId;
        void endTransaction() {
            queued.clear();
            begun = false;
            transactionId.clear();
        }
    };
    explicit PostgresStore(std::string description) : description_(std::move(description)) {}
    pg_conn* acquire();
    void release(pg_conn* connection);
    void reconnect(pg_conn* connection);
    // Commits; when the connection breaks meanwhile, asks the database on a new one whether the
    // transaction was kept.
    void commit(pg_conn* connection);
    void rollBack(pg_conn* connection);
    pg_conn* currentConnection();
    void bindThread(pg_conn* connection);
    std::vector<StoreRow> run(pg_conn* connection, const std::string& sql, const std::vector<StoreValue>& parameters);
    // The statement with what was queued before it (and the transaction's id after it, when it
    // may be the first change) in one pipeline.
    std::vector<StoreRow> runPipelined(pg_conn* connection, const std::string& sql,
                                       const std::vector<StoreValue>& parameters);
    // COMMIT or ROLLBACK, sent as text each time (never prepared), so that whoever watches the
    // connection sees each transaction's end.
    void control(pg_conn* connection, const char* statement);
    // The name of the statement prepared on the connection for this text and these parameter
    // types, prepared now on first use; empty when no more are kept.
    std::string prepared(pg_conn* connection, const std::string& key, const std::string& sql,
                         const std::vector<unsigned int>& types);

    std::string description_;
    std::vector<pg_conn*> all_;
    std::vector<pg_conn*> idle_;
    // Each connection's session: filled in open() and then used without the lock, each
    // connection's own by the one thread holding it.
    std::unordered_map<pg_conn*, Session> sessions_;
    // The connection of the transaction each thread is running.
    std::unordered_map<std::thread::id, pg_conn*> inTransaction_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::atomic<long long> conflicts_{0};
};
