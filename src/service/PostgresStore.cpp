#include "service/PostgresStore.h"

#include <libpq-fe.h>

#include <chrono>
#include <random>

#include "engine/platform/Log.h"
#include "service/PostgresDialect.h"
#include "service/StoredText.h"

namespace {

// Type numbers of PostgreSQL's built-in integer types (pg_type.oid).
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
// Taken by the schema migration (pg_advisory_xact_lock): "zumblo" in ASCII.
constexpr long long kSchemaLockKey = 0x7a756d626c6fLL;

// A failure another transaction caused: serialisation failure, deadlock, or a unique key that a
// concurrent transaction took first. Running the transaction again decides it.
class Conflict : public StoreError {
public:
    using StoreError::StoreError;
};

bool isConflict(const char* state) {
    if (!state) return false;
    std::string code = state;
    return code == "40001" || code == "40P01" || code == "23505";
}

struct Result {
    PGresult* handle;
    ~Result() { PQclear(handle); }
};

void ignoreNotice(void*, const char*) {}

StoreValue cell(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column)) return nullptr;
    std::string text(PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column)));
    Oid type = PQftype(result, column);
    if (type == kInt8 || type == kInt4 || type == kInt2) return std::stoll(text);
    return text;
}

// The reason of a failed connection, first line only (libpq's may run over several).
std::string reasonOf(const PGconn* connection) {
    std::string reason = connection ? PQerrorMessage(connection) : "no memory";
    std::size_t end = reason.find('\n');
    return end == std::string::npos ? reason : reason.substr(0, end);
}

void pause(int attempt) {
    static thread_local std::minstd_rand random{std::random_device{}()};
    int most = std::min(2 + attempt * 2, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + static_cast<int>(random() % static_cast<unsigned>(most))));
}

} // namespace

// A pooled connection for the length of one statement or transaction.
class PostgresStore::Lease {
public:
    explicit Lease(PostgresStore& store) : store_(store), connection_(store.acquire()) {}
    ~Lease() { store_.release(connection_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PGconn* get() const { return connection_; }

private:
    PostgresStore& store_;
    PGconn* connection_;
};

bool PostgresStore::isAddress(const std::string& text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::string PostgresStore::describe(const std::string& address) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
    if (!options) {
        PQfreemem(error);
        return "(an address libpq cannot read)";
    }
    std::string user, host, port, database;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        std::string key = o->keyword;
        if (key == "user") user = o->val;
        else if (key == "host" || (key == "hostaddr" && host.empty())) host = o->val;
        else if (key == "port") port = o->val;
        else if (key == "dbname") database = o->val;
    }
    PQconninfoFree(options);
    return "postgresql://" + (user.empty() ? "" : user + "@") + host + (port.empty() ? "" : ":" + port) + "/" + database;
}

std::unique_ptr<PostgresStore> PostgresStore::open(const std::string& address, int connections) {
    std::unique_ptr<PostgresStore> store(new PostgresStore(describe(address)));
    for (int i = 0; i < std::max(1, connections); ++i) {
        // A connect timeout unless the address names one: a server that does not answer must
        // not hold a request for minutes.
        const char* keywords[] = {"connect_timeout", "dbname", nullptr};
        std::string timeout = std::to_string(kConnectSeconds);
        const char* values[] = {timeout.c_str(), address.c_str(), nullptr};
        PGconn* connection = PQconnectdbParams(keywords, values, 1);
        if (!connection || PQstatus(connection) != CONNECTION_OK) {
            Log::error("game service: cannot connect to the database %s: %s", store->description_.c_str(),
                       reasonOf(connection).c_str());
            PQfinish(connection);
            return nullptr;
        }
        PQsetNoticeProcessor(connection, ignoreNotice, nullptr);
        // Texts are UTF-8 whatever the server's locale.
        if (PQsetClientEncoding(connection, "UTF8") != 0) {
            Log::error("game service: the database %s does not take UTF-8 texts", store->description_.c_str());
            PQfinish(connection);
            return nullptr;
        }
        store->all_.push_back(connection);
        store->idle_.push_back(connection);
        store->prepared_[connection];
    }
    Log::info("game service: on the database %s (%d connections)", store->description_.c_str(),
              static_cast<int>(store->all_.size()));
    return store;
}

PostgresStore::~PostgresStore() {
    for (PGconn* connection : all_) PQfinish(connection);
}

PGconn* PostgresStore::acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty(); });
    PGconn* connection = idle_.back();
    idle_.pop_back();
    lock.unlock();
    if (PQstatus(connection) != CONNECTION_OK) {
        try {
            reconnect(connection);
        } catch (const StoreError&) {
            release(connection);
            throw;
        }
    }
    return connection;
}

void PostgresStore::reconnect(PGconn* connection) {
    Log::warning("game service: the connection to %s was lost; connecting again", description_.c_str());
    PQreset(connection);
    prepared_.at(connection).clear();  // a new session knows none of them
    if (PQstatus(connection) != CONNECTION_OK) throw StoreError("the database cannot be reached: " + reasonOf(connection));
}

void PostgresStore::begin(PGconn* connection) {
    const char* begin = "BEGIN ISOLATION LEVEL SERIALIZABLE";
    try {
        control(connection, begin);
    } catch (const StoreError&) {
        if (PQstatus(connection) == CONNECTION_OK) throw;
        // Dropped while it was idle (the server restarted): nothing was done yet, so begin anew.
        reconnect(connection);
        control(connection, begin);
    }
}

void PostgresStore::release(PGconn* connection) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(connection);
    }
    freed_.notify_one();
}

PGconn* PostgresStore::currentConnection() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = inTransaction_.find(std::this_thread::get_id());
    return found == inTransaction_.end() ? nullptr : found->second;
}

void PostgresStore::bindThread(PGconn* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection) inTransaction_[std::this_thread::get_id()] = connection;
    else inTransaction_.erase(std::this_thread::get_id());
}

namespace {

// Throws the error a failed result reports: a Conflict when a concurrent transaction caused it.
void throwIfFailed(PGconn* connection, const PGresult* result) {
    ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    // The primary message only: the detail may quote the values of a row.
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    std::string message = std::string("a statement failed: ") + (primary ? primary : reasonOf(connection).c_str());
    if (isConflict(PQresultErrorField(result, PG_DIAG_SQLSTATE))) throw Conflict(message);
    throw StoreError(message);
}

// The statement as the server takes it, checked against the number of values given.
std::string serverText(const std::string& sql, std::size_t parameterCount) {
    std::size_t count = 0;
    std::string text = PostgresDialect::numberedParameters(PostgresDialect::columnTypes(sql), count);
    if (count != parameterCount)
        throw StoreError("a statement has " + std::to_string(count) + " parameters but was given " +
                         std::to_string(parameterCount));
    return text;
}

} // namespace

void PostgresStore::control(PGconn* connection, const char* statement) {
    Result result{PQexecParams(connection, statement, 0, nullptr, nullptr, nullptr, nullptr, 0)};
    throwIfFailed(connection, result.handle);
}

std::string PostgresStore::prepared(PGconn* connection, const std::string& key, const std::string& sql,
                                    const std::vector<Oid>& types) {
    auto& statements = prepared_.at(connection);
    if (auto found = statements.find(key); found != statements.end()) return found->second;
    if (statements.size() >= kMaxPrepared) return {};
    std::string name = "zumblo_" + std::to_string(statements.size() + 1);
    std::string text = serverText(sql, types.size());
    Result result{PQprepare(connection, name.c_str(), text.c_str(), static_cast<int>(types.size()), types.data())};
    throwIfFailed(connection, result.handle);
    statements.emplace(key, name);
    return name;
}

std::vector<StoreRow> PostgresStore::run(PGconn* connection, const std::string& sql,
                                         const std::vector<StoreValue>& parameters) {
    // Values always travel apart from the statement text, as bound parameters. A statement is
    // prepared per parameter types: a NULL lets the server choose the slot's type.
    std::vector<std::string> texts(parameters.size());
    std::vector<const char*> values(parameters.size(), nullptr);
    std::vector<Oid> types(parameters.size(), 0);
    std::string key = sql;
    key += '\0';
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (const auto* number = std::get_if<long long>(&parameters[i])) {
            texts[i] = std::to_string(*number);
            types[i] = kInt8;
            key += 'i';
        } else if (const auto* value = std::get_if<std::string>(&parameters[i])) {
            if (!StoredText::valid(*value)) throw StoreError("a text that is not UTF-8 without NUL cannot be stored");
            texts[i] = *value;
            key += 't';
        } else {
            key += 'n';
            continue;  // NULL
        }
        values[i] = texts[i].c_str();
    }
    std::string name = prepared(connection, key, sql, types);
    Result result{name.empty() ? PQexecParams(connection, serverText(sql, parameters.size()).c_str(), static_cast<int>(parameters.size()), types.data(),
                                              values.data(), nullptr, nullptr, 0)
                               : PQexecPrepared(connection, name.c_str(), static_cast<int>(parameters.size()),
                                                values.data(), nullptr, nullptr, 0)};
    throwIfFailed(connection, result.handle);
    std::vector<StoreRow> rows;
    int rowCount = PQntuples(result.handle), columns = PQnfields(result.handle);
    rows.reserve(static_cast<std::size_t>(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        StoreRow row;
        row.values.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) row.values.push_back(cell(result.handle, r, c));
        rows.push_back(std::move(row));
    }
    return rows;
}

void PostgresStore::execute(const std::string& sql, const std::vector<StoreValue>& parameters) { query(sql, parameters); }

std::vector<StoreRow> PostgresStore::query(const std::string& sql, const std::vector<StoreValue>& parameters) {
    if (PGconn* connection = currentConnection()) return run(connection, sql, parameters);
    Lease lease(*this);
    return run(lease.get(), sql, parameters);
}

void PostgresStore::transaction(const std::function<void()>& work) {
    if (currentConnection()) {  // a nested call joins the running transaction
        work();
        return;
    }
    Lease lease(*this);
    PGconn* connection = lease.get();
    struct Binding {
        PostgresStore& store;
        ~Binding() { store.bindThread(nullptr); }
    } binding{*this};
    bindThread(connection);
    auto rollBack = [&] {
        Result result{PQexec(connection, "ROLLBACK")};
        if (PQresultStatus(result.handle) != PGRES_COMMAND_OK)
            Log::error("game service: rollback failed: %s", reasonOf(connection).c_str());
    };
    for (int attempt = 1;; ++attempt) {
        try {
            begin(connection);
            work();
            commit(connection);
            return;
        } catch (const Conflict& conflict) {
            rollBack();
            if (attempt >= kMaxAttempts)
                throw StoreError(std::string("gave up after ") + std::to_string(attempt) +
                                 " conflicts with concurrent requests: " + conflict.what());
            ++conflicts_;
            pause(attempt);
        } catch (const StoreOutcomeUnknown&) {
            throw;  // nothing left to roll back
        } catch (...) {
            rollBack();
            throw;
        }
    }
}

void PostgresStore::commit(PGconn* connection) {
    // Null for a transaction that wrote nothing: its outcome changes nothing.
    std::vector<StoreRow> id = run(connection, "SELECT pg_current_xact_id_if_assigned()::text", {});
    std::string transaction = id.empty() ? std::string() : id[0].text(0);
    try {
        control(connection, "COMMIT");
        return;
    } catch (const StoreError&) {
        // The server answered: the commit was refused (a conflict is run again by the caller).
        if (PQstatus(connection) == CONNECTION_OK || transaction.empty()) throw;
        Log::warning("game service: the connection to %s broke during a commit; asking whether it was kept",
                     description_.c_str());
    }
    std::string status;
    try {
        reconnect(connection);
        std::vector<StoreRow> rows = run(connection, "SELECT pg_xact_status(CAST(? AS xid8))", {transaction});
        status = rows.empty() ? std::string() : rows[0].text(0);
    } catch (const StoreError& error) {
        throw StoreOutcomeUnknown(std::string("a commit's outcome is not known: ") + error.what());
    }
    if (status == "committed") return;
    if (status == "aborted") throw StoreError("the commit was not kept (the connection broke)");
    throw StoreOutcomeUnknown("a commit's outcome is not known (the database says \"" + status + "\")");
}

void PostgresStore::lockSchema() { query("SELECT pg_advisory_xact_lock(?)", {kSchemaLockKey}); }
