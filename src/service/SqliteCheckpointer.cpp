/*
 * Hands the copying of the log from the committing thread to a background one. The writer's hook
 * only sets a flag under the mutex and wakes the thread, which copies through its own connection
 * with the mutex released. Commits that ask during one copy merge into a single further round. The
 * writer's connection must outlive this object, as the destructor still changes its hook.
 */
#include "service/SqliteCheckpointer.h"

#include <sqlite3.h>

#include "engine/platform/Log.h"

std::unique_ptr<SqliteCheckpointer> SqliteCheckpointer::start(const std::string& path, sqlite3* writer) {
    sqlite3* own = nullptr;
    if (sqlite3_open_v2(path.c_str(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        Log::warning("game service: no connection for checkpoints (%s); the writer makes them",
                     own ? sqlite3_errmsg(own) : "no memory");
        sqlite3_close(own);
        return nullptr;
    }
    return std::unique_ptr<SqliteCheckpointer>(new SqliteCheckpointer(own, writer));
}

SqliteCheckpointer::SqliteCheckpointer(sqlite3* own, sqlite3* writer) : own_(own), writer_(writer) {
    // Another process on the file may hold it for a moment; the next commit asks again.
    sqlite3_busy_timeout(own_, 1000);
    thread_ = std::thread([this] { run(); });
    // Replaces the writer's automatic checkpoints (they use the same hook).
    sqlite3_wal_hook(writer_, &SqliteCheckpointer::walGrew, this);
}

SqliteCheckpointer::~SqliteCheckpointer() {
    // The hook goes first, so that no later commit calls into an object being destroyed.
    sqlite3_wal_hook(writer_, nullptr, nullptr);
    sqlite3_wal_autocheckpoint(writer_, kPages);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    due_.notify_one();
    thread_.join();
    sqlite3_close(own_);
}

int SqliteCheckpointer::walGrew(void* self, sqlite3*, const char*, int pages) {
    if (pages < kPages) return SQLITE_OK;
    auto* checkpointer = static_cast<SqliteCheckpointer*>(self);
    {
        std::lock_guard<std::mutex> lock(checkpointer->mutex_);
        checkpointer->wanted_ = true;
    }
    checkpointer->due_.notify_one();
    // SQLite would report any other result as an error of the statement that committed.
    return SQLITE_OK;
}

void SqliteCheckpointer::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        due_.wait(lock, [&] { return wanted_ || stopping_; });
        if (stopping_) return;
        // Cleared before the copy, so that a commit made during it brings another round.
        wanted_ = false;
        lock.unlock();
        int rc = sqlite3_wal_checkpoint_v2(own_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            Log::warning("game service: a checkpoint of the database failed: %s", sqlite3_errmsg(own_));
        lock.lock();
    }
}
