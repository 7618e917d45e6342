/*
 * Lends out compiled statements by their SQL text. take() removes an idle one from the map or
 * compiles a new one, and the lease's destructor returns it through giveBack(). The mutex guards
 * only the map; compiling and resetting run outside it.
 */
#include "service/SqliteStatements.h"

#include <sqlite3.h>

#include "service/ServiceStore.h"

void SqliteStatements::Finalize::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

SqliteStatements::Lease SqliteStatements::take(const std::string& sql) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto found = idle_.find(sql); found != idle_.end()) {
            Handle statement = std::move(found->second);
            idle_.erase(found);
            return Lease(*this, sql, std::move(statement));
        }
    }
    sqlite3_stmt* prepared = nullptr;
    int flags = SQLITE_PREPARE_PERSISTENT;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), flags, &prepared, nullptr) != SQLITE_OK) {
        sqlite3_finalize(prepared);
        throw StoreError(std::string("preparing a statement failed: ") + sqlite3_errmsg(db_));
    }
    return Lease(*this, sql, Handle(prepared));
}

void SqliteStatements::giveBack(std::string sql, Handle statement) {
    if (!statement) return;
    // A statement left mid-way would hold its read or write lock on the file.
    sqlite3_reset(statement.get());
    sqlite3_clear_bindings(statement.get());
    std::lock_guard<std::mutex> lock(mutex_);
    // Of two leases of one text, the first back is kept; the second finds its key taken, stays in
    // its handle and is finalised with it, as is any beyond kMaxKept.
    if (idle_.size() < kMaxKept) idle_.try_emplace(std::move(sql), std::move(statement));
}

void SqliteStatements::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.clear();
}
