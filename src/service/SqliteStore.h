#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/ServiceStore.h"
#include "service/SqliteCheckpointer.h"
#include "service/SqliteStatements.h"
#include "service/TurnLock.h"

struct sqlite3;

// The service's store in one SQLite file. Write-ahead logging and a busy timeout let several
// processes (two game instances on one data directory, a server) share the file safely. A file
// that is not a sound database is never emptied: it is refused, or renamed aside and a new one
// started.
class SqliteStore : public ServiceStore {
public:
    static constexpr int kBusyTimeoutMilliseconds = 5000;
    // Read connections beside the writer: one for each core, within these bounds.
    static constexpr int kMinReaders = 2;
    static constexpr int kMaxReaders = 16;

    enum class IfDamaged { Refuse, SetAside };
    // Null when the file cannot be opened at all, or is damaged and refused (then *damaged is set
    // and the file is left as it is); the reason is logged.
    static std::unique_ptr<SqliteStore> open(const std::string& path, IfDamaged ifDamaged = IfDamaged::SetAside,
                                             bool* damaged = nullptr);
    // The first column of the first row of a query on a file opened read-only, without checks (for
    // what can still be read of a damaged file); none when it cannot be read.
    static std::optional<long long> readInteger(const std::string& path, const std::string& sql);
    ~SqliteStore() override;

    void execute(const std::string& sql, const std::vector<StoreValue>& parameters = {}) override;
    std::vector<StoreRow> query(const std::string& sql, const std::vector<StoreValue>& parameters = {}) override;
    using ServiceStore::transaction;
    // One writer at a time (BEGIN IMMEDIATE); a LockedReads transaction runs on a read connection
    // of its own, in the snapshot its first read sees, and moves to the writer at its first
    // statement that would change the file.
    void transaction(const std::function<void()>& work, Isolation isolation) override;
    bool runsConcurrently() const override { return true; }

    const std::string& path() const { return path_; }
    // Where a damaged file was moved when this store was opened; empty when it was sound.
    const std::string& setAsidePath() const { return setAsidePath_; }
    int readerCount() const { return static_cast<int>(readers_.size()); }

private:
    // A connection and its prepared statements, finalised before it closes.
    struct Connection {
        Connection(sqlite3* handle, bool reads) : db(handle), statements(handle), reader(reads) {}
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        sqlite3* db;
        SqliteStatements statements;
        bool reader;
    };
    class Binding;

    SqliteStore(sqlite3* db, std::string path) : writer_(std::make_unique<Connection>(db, false)), path_(std::move(path)) {}
    static sqlite3* openConnection(const std::string& path, bool reader = false);
    enum class Health { Sound, Damaged, Unusable };
    static Health check(sqlite3* db);
    void configure();
    void openReaders();
    std::vector<StoreRow> run(Connection& connection, const std::string& sql, const std::vector<StoreValue>& parameters);
    // BEGIN, COMMIT and ROLLBACK: allowed on a reader.
    void control(Connection& connection, const char* statement);
    void rollBack(Connection& connection);
    Connection* active();
    // False when work wanted to change the file (it was rolled back).
    bool read(const std::function<void()>& work);
    void write(const std::function<void()>& work);

    std::unique_ptr<Connection> writer_;
    std::vector<std::unique_ptr<Connection>> readers_;
    // Declared after the connections: stopped before they close.
    std::unique_ptr<SqliteCheckpointer> checkpointer_;
    std::vector<Connection*> idleReaders_;
    // Held by the writer's transaction, and by a statement run on the writer outside one; taken in
    // turn, so that no request waits behind later ones.
    TurnLock writerMutex_;
    // Guards idleReaders_ and active_.
    std::mutex mutex_;
    std::condition_variable readerFreed_;
    // The connection of the transaction each thread is running.
    std::unordered_map<std::thread::id, Connection*> active_;
    std::string path_;
    std::string setAsidePath_;
};
