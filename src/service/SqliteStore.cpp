#include "service/SqliteStore.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "engine/platform/Log.h"
#include "service/StoredText.h"

namespace {

// Finalises a statement however the call that prepared it ends.
struct Statement {
    // Finalising a null handle does nothing, so a failed prepare needs no special case.
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

void bind(sqlite3* db, sqlite3_stmt* statement, const std::vector<StoreValue>& parameters) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        int index = static_cast<int>(i + 1);
        int rc = SQLITE_OK;
        if (const auto* number = std::get_if<long long>(&parameters[i]))
            rc = sqlite3_bind_int64(statement, index, *number);
        else if (const auto* text = std::get_if<std::string>(&parameters[i])) {
            // Refused as a PostgreSQL server refuses it, so both stores keep the same texts.
            if (!StoredText::valid(*text)) throw StoreError("a text that is not UTF-8 without NUL cannot be stored");
            rc = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        } else
            rc = sqlite3_bind_null(statement, index);
        if (rc != SQLITE_OK) throw StoreError(std::string("binding a value failed: ") + sqlite3_errmsg(db));
    }
}

StoreValue column(sqlite3_stmt* statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER: return static_cast<long long>(sqlite3_column_int64(statement, index));
    case SQLITE_NULL: return nullptr;
    default: {
        // The text is fetched before its size, because fetching may convert the value and the size
        // must be that of the converted text. Floats and blobs also come this way, as StoreValue
        // has no type for them.
        const unsigned char* text = sqlite3_column_text(statement, index);
        int size = sqlite3_column_bytes(statement, index);
        return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
    }
    }
}

// The database file and its write-ahead log and index, moved together.
void moveAside(const std::string& path, const std::string& target) {
    std::error_code ec;
    std::filesystem::rename(path, target, ec);
    if (ec) throw StoreError("could not move the damaged database aside: " + ec.message());
    // Either file may be absent. One left behind would lie beside the new database created at the
    // old path.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (std::filesystem::exists(path + suffix, ec)) std::filesystem::rename(path + suffix, target + suffix, ec);
    }
}

std::string setAsideName(const std::string& path) {
    // For game.db at second 500 the name is game.db.damaged-500, then game.db.damaged-500-1 if
    // that is taken, so a file set aside earlier is not overwritten.
    std::string base = path + ".damaged-" + std::to_string(std::time(nullptr));
    std::string name = base;
    for (int n = 1; std::filesystem::exists(name); ++n) name = base + "-" + std::to_string(n);
    return name;
}

} // namespace

sqlite3* SqliteStore::openConnection(const std::string& path, bool reader) {
    // Owner-only: the file holds every player's profile (its log files copy this mode).
    if (int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
    sqlite3* db = nullptr;
    // A reader is used by one thread at a time (leased); it opens the file read-write so that it
    // shares the log's index like the writer, and refuses changes by query_only.
    int threading = reader ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | threading, nullptr);
    if (rc != SQLITE_OK) {
        Log::error("game service: cannot open the database %s: %s", path.c_str(), db ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
    return db;
}

SqliteStore::Health SqliteStore::check(sqlite3* db) {
    // Finalised on return, before open() may close the connection: sqlite3_close refuses while a
    // statement is left.
    Statement check;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check.handle, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check.handle);
    if (rc == SQLITE_ROW) {
        const unsigned char* verdict = sqlite3_column_text(check.handle, 0);
        return verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok" ? Health::Sound : Health::Damaged;
    }
    // Only a file that is not a database, or a corrupt one, is damaged; a busy or unreadable
    // file is left where it is.
    int primary = rc & 0xff;
    // An extended code keeps its primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) masks to
    // 11, SQLITE_CORRUPT.
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return Health::Damaged;
    Log::error("game service: cannot check the database: %s", sqlite3_errmsg(db));
    return Health::Unusable;
}

std::optional<long long> SqliteStore::readInteger(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::optional<long long> value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        Statement statement;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement.handle, nullptr) == SQLITE_OK &&
            sqlite3_step(statement.handle) == SQLITE_ROW && sqlite3_column_type(statement.handle, 0) != SQLITE_NULL)
            value = sqlite3_column_int64(statement.handle, 0);
    }
    sqlite3_close(db);
    return value;
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, IfDamaged ifDamaged, bool* damaged) {
    if (damaged) *damaged = false;
    sqlite3* db = openConnection(path);
    if (!db) return nullptr;
    std::string setAside;
    Health health = check(db);
    if (health == Health::Unusable) {
        sqlite3_close(db);
        return nullptr;
    }
    if (health == Health::Damaged && ifDamaged == IfDamaged::Refuse) {
        sqlite3_close(db);
        if (damaged) *damaged = true;
        Log::error("game service: the database %s is damaged; it is left as it is", path.c_str());
        return nullptr;
    }
    if (health == Health::Damaged) {
        sqlite3_close(db);
        try {
            setAside = setAsideName(path);
            moveAside(path, setAside);
        } catch (const StoreError& error) {
            Log::error("game service: %s is damaged and %s", path.c_str(), error.what());
            return nullptr;
        }
        Log::error("game service: the database %s is damaged; kept as %s and a new one started", path.c_str(),
                   setAside.c_str());
        db = openConnection(path);
        if (!db) return nullptr;
    }
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, path));
    store->setAsidePath_ = setAside;
    try {
        store->configure();
    } catch (const StoreError& error) {
        Log::error("game service: cannot prepare the database %s: %s", path.c_str(), error.what());
        return nullptr;
    }
    return store;
}

SqliteStore::Connection::~Connection() {
    statements.clear();
    sqlite3_close(db);
}

SqliteStore::~SqliteStore() = default;

void SqliteStore::configure() {
    run(*writer_, "PRAGMA journal_mode=WAL", {});
    run(*writer_, "PRAGMA synchronous=NORMAL", {});
    run(*writer_, "PRAGMA foreign_keys=ON", {});
    openReaders();
}

void SqliteStore::openReaders() {
    // A file in memory or a temporary one is private to its connection: no readers beside it.
    if (path_.empty() || path_ == ":memory:" || path_.rfind("file:", 0) == 0) return;
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    int count = std::clamp(cores, kMinReaders, kMaxReaders);
    for (int i = 0; i < count; ++i) {
        sqlite3* db = openConnection(path_, true);
        if (!db) break;
        auto reader = std::make_unique<Connection>(db, true);
        try {
            run(*reader, "PRAGMA query_only=1", {});
        } catch (const StoreError& error) {
            Log::warning("game service: a read connection could not be prepared (%s); reads wait for the writer",
                         error.what());
            break;
        }
        idleReaders_.push_back(reader.get());
        readers_.push_back(std::move(reader));
    }
    // On a file of its own: the log is copied back on a thread of its own, not by a request.
    if (!readers_.empty()) checkpointer_ = SqliteCheckpointer::start(path_, writer_->db);
}

namespace {

// Thrown inside a reader's transaction at its first change: the store runs the work again on
// the writer. Not a StoreError, so that no handler in the work takes it for a failure.
struct MovesToWriter {};

} // namespace

// Names the connection of the thread's transaction for as long as it runs; a reader goes back
// to the idle ones after.
class SqliteStore::Binding {
public:
    Binding(SqliteStore& store, Connection& connection) : store_(store), connection_(connection) {
        std::lock_guard<std::mutex> lock(store_.mutex_);
        store_.active_[std::this_thread::get_id()] = &connection_;
    }
    ~Binding() {
        {
            std::lock_guard<std::mutex> lock(store_.mutex_);
            store_.active_.erase(std::this_thread::get_id());
            if (connection_.reader) store_.idleReaders_.push_back(&connection_);
        }
        if (connection_.reader) store_.readerFreed_.notify_one();
    }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

private:
    SqliteStore& store_;
    Connection& connection_;
};

SqliteStore::Connection* SqliteStore::active() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = active_.find(std::this_thread::get_id());
    return found == active_.end() ? nullptr : found->second;
}

// query() steps a statement to its end, so one without result rows takes effect there too.
void SqliteStore::execute(const std::string& sql, const std::vector<StoreValue>& parameters) { query(sql, parameters); }

std::vector<StoreRow> SqliteStore::query(const std::string& sql, const std::vector<StoreValue>& parameters) {
    if (Connection* connection = active()) return run(*connection, sql, parameters);
    std::lock_guard<TurnLock> lock(writerMutex_);
    return run(*writer_, sql, parameters);
}

std::vector<StoreRow> SqliteStore::run(Connection& connection, const std::string& sql,
                                       const std::vector<StoreValue>& parameters) {
    SqliteStatements::Lease statement = connection.statements.take(sql);
    if (connection.reader && !sqlite3_stmt_readonly(statement.get())) throw MovesToWriter{};
    bind(connection.db, statement.get(), parameters);
    std::vector<StoreRow> rows;
    int columns = sqlite3_column_count(statement.get());
    while (true) {
        int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) throw StoreError(std::string("a statement failed: ") + sqlite3_errmsg(connection.db));
        StoreRow row;
        row.values.reserve(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i) row.values.push_back(column(statement.get(), i));
        rows.push_back(std::move(row));
    }
    return rows;
}

void SqliteStore::control(Connection& connection, const char* statement) {
    // Kept prepared like any other; a transaction's control changes nothing by itself, so a
    // reader may run it.
    run(connection, statement, {});
}

void SqliteStore::rollBack(Connection& connection) {
    try {
        control(connection, "ROLLBACK");
    } catch (const StoreError& error) {
        Log::error("game service: rollback failed: %s", error.what());
    }
}

void SqliteStore::transaction(const std::function<void()>& work, Isolation isolation) {
    if (active()) {  // a nested call joins the running transaction
        work();
        return;
    }
    if (isolation == Isolation::LockedReads && !readers_.empty() && read(work)) return;
    write(work);
}

bool SqliteStore::read(const std::function<void()>& work) {
    Connection* reader = nullptr;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        readerFreed_.wait(lock, [&] { return !idleReaders_.empty(); });
        reader = idleReaders_.back();
        idleReaders_.pop_back();
    }
    Binding binding(*this, *reader);
    control(*reader, "BEGIN");
    try {
        work();
        control(*reader, "COMMIT");
        return true;
    } catch (const MovesToWriter&) {
        rollBack(*reader);
        return false;
    } catch (...) {
        rollBack(*reader);
        throw;
    }
}

void SqliteStore::write(const std::function<void()>& work) {
    std::lock_guard<TurnLock> lock(writerMutex_);
    Binding binding(*this, *writer_);
    control(*writer_, "BEGIN IMMEDIATE");
    try {
        work();
        control(*writer_, "COMMIT");
    } catch (...) {
        rollBack(*writer_);
        throw;
    }
}
