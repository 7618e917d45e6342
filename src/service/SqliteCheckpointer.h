#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

// Copies a write-ahead log back into its database file on a thread and connection of its own,
// so that no request waits for the copy and its flush to disk while it holds the writer. The
// writer's connection calls walGrew() (a sqlite3_wal_hook) after each commit; beyond
// kPages pages in the log, a passive checkpoint runs (it never blocks the writer or the
// readers). Stopped and joined when it goes.
class SqliteCheckpointer {
public:
    // SQLite's own threshold for its automatic checkpoints.
    static constexpr int kPages = 1000;

    // Null when the file cannot be opened (the writer then checkpoints by itself, as SQLite does).
    static std::unique_ptr<SqliteCheckpointer> start(const std::string& path, sqlite3* writer);
    ~SqliteCheckpointer();
    SqliteCheckpointer(const SqliteCheckpointer&) = delete;
    SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

private:
    SqliteCheckpointer(sqlite3* own, sqlite3* writer);
    static int walGrew(void* self, sqlite3* db, const char* database, int pages);
    void run();

    sqlite3* own_;
    sqlite3* writer_;
    std::mutex mutex_;
    std::condition_variable due_;
    bool wanted_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
