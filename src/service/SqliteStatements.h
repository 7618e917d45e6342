#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// The prepared statements of one SQLite connection, kept by SQL text so that a statement the
// service runs on every request is compiled once. A statement is taken out while it runs and
// put back reset, without its bindings; a second user of the same text meanwhile gets one of its
// own. Every statement is finalised before the connection closes (clear(), or the destructor).
class SqliteStatements {
public:
    // Texts kept at most: SQL built from values (a list of ids) must not grow the cache forever.
    static constexpr std::size_t kMaxKept = 256;

    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Handle = std::unique_ptr<sqlite3_stmt, Finalize>;

    // A statement in use; given back to its cache when it goes.
    class Lease {
    public:
        Lease(SqliteStatements& cache, std::string sql, Handle statement)
            : cache_(cache), sql_(std::move(sql)), statement_(std::move(statement)) {}
        ~Lease() { cache_.giveBack(std::move(sql_), std::move(statement_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        sqlite3_stmt* get() const { return statement_.get(); }

    private:
        SqliteStatements& cache_;
        std::string sql_;
        Handle statement_;
    };

    explicit SqliteStatements(sqlite3* db) : db_(db) {}

    // The statement of `sql`, prepared on first use; throws StoreError when it does not compile.
    Lease take(const std::string& sql);
    void clear();

private:
    void giveBack(std::string sql, Handle statement);

    sqlite3* db_;
    std::mutex mutex_;
    std::unordered_map<std::string, Handle> idle_;
};
