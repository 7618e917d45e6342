#pragma once

#include <memory>
#include <optional>
#include <string>

#include "service/ServiceStore.h"
#include "service/SqliteStatements.h"

struct sqlite3;

// The service's store in one SQLite file. Write-ahead logging and a busy timeout let several
// processes (two game instances on one data directory, a server) share the file safely. A file
// that is not a sound database is never emptied: it is refused, or renamed aside and a new one
// started.
class SqliteStore : public ServiceStore {
public:
    static constexpr int kBusyTimeoutMilliseconds = 5000;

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
    void transaction(const std::function<void()>& work) override;

    const std::string& path() const { return path_; }
    // Where a damaged file was moved when this store was opened; empty when it was sound.
    const std::string& setAsidePath() const { return setAsidePath_; }

private:
    SqliteStore(sqlite3* db, std::string path) : db_(db), statements_(db), path_(std::move(path)) {}
    static sqlite3* openConnection(const std::string& path);
    enum class Health { Sound, Damaged, Unusable };
    static Health check(sqlite3* db);
    void configure();

    sqlite3* db_;
    SqliteStatements statements_;  // finalised before db_ closes
    std::string path_;
    std::string setAsidePath_;
    bool inTransaction_ = false;
};
