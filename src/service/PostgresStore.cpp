#include "service/PostgresStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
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

// The connection broke before the transaction's end reached the server (or the server says it
// was not kept): the server rolled it back, so it runs again on the connection opened anew.
class Dropped : public StoreError {
public:
    using StoreError::StoreError;
};

// A null state means the failure carried no SQLSTATE, as when the connection broke. That is no
// conflict: a COMMIT whose answer was lost may have taken effect, and repeating it could apply the
// work twice.
bool isConflict(const char* state) {
    if (!state) return false;
    std::string code = state;
    return code == "40001" || code == "40P01" || code == "23505";
}

// Owns one result, so that run also clears it when it throws. A copy would clear the same handle
// twice, so build it in place and do not pass it by value.
struct Result {
    PGresult* handle;
    ~Result() { PQclear(handle); }
};

void ignoreNotice(void*, const char*) {}

// Results arrive as text, so the column's type decides the variant: an int8 cell "42" becomes the
// number 42, a text cell "42" stays a string. Other types stay text too, including the numeric
// that SUM gives over int8 columns.
StoreValue cell(const PGresult* result, int row, int column) {
    // NULL has to be asked for separately, since PQgetvalue gives an empty string for it.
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

// Sleeps a random time that grows with the attempt, so that rivals do not meet again in step: 1 to
// 4 ms after attempt 1, 1 to 50 ms from attempt 24 on.
void pause(int attempt) {
    static thread_local std::minstd_rand random{std::random_device{}()};
    int most = std::min(2 + attempt * 2, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + static_cast<int>(random() % static_cast<unsigned>(most))));
}

} // namespace

// A pooled connection for the length of one statement or transaction.
class PostgresStore::Lease {
public:
    // Waits while no connection is idle. If acquire throws, the destructor does not run, so
    // acquire itself must give the connection back.
    explicit Lease(PostgresStore& store) : store_(store), connection_(store.acquire()) {}
    ~Lease() { store_.release(connection_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PGconn* get() const { return connection_; }

private:
    PostgresStore& store_;
    PGconn* connection_;
};

// Tests the prefix only, in lower case. The "host=… dbname=…" form, which open can also take, is
// not recognised here.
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
    // The option list ends with an entry whose keyword is null. A host name wins over hostaddr in
    // whichever order they come.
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

int PostgresStore::defaultConnections() {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), kMinConnections, kMaxConnections);
}

std::unique_ptr<PostgresStore> PostgresStore::open(const std::string& address, int connections) {
    std::unique_ptr<PostgresStore> store(new PostgresStore(describe(address)));
    if (connections <= 0) connections = defaultConnections();
    for (int i = 0; i < connections; ++i) {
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
        store->sessions_[connection];
    }
    Log::info("game service: on the database %s (%d connections)", store->description_.c_str(),
              static_cast<int>(store->all_.size()));
    return store;
}

// Closes by all_, which also holds connections that are lent out, so no Lease may outlive the
// store.
PostgresStore::~PostgresStore() {
    for (PGconn* connection : all_) PQfinish(connection);
}

PGconn* PostgresStore::acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty(); });
    PGconn* connection = idle_.back();
    idle_.pop_back();
    // Unlocked before connecting again, which can take seconds and would hold up every other
    // thread's acquire and release.
    lock.unlock();
    if (PQstatus(connection) != CONNECTION_OK) {
        try {
            reconnect(connection);
        } catch (const StoreError&) {
            // Without this the pool would lose a connection at each failed attempt, until callers
            // waited forever. The next acquire tries it again.
            release(connection);
            throw;
        }
    }
    return connection;
}

void PostgresStore::reconnect(PGconn* connection) {
    Log::warning("game service: the connection to %s was lost; connecting again", description_.c_str());
    PQreset(connection);
    sessions_.at(connection).prepared.clear();  // a new session knows none of them
    if (PQstatus(connection) != CONNECTION_OK) throw StoreError("the database cannot be reached: " + reasonOf(connection));
}

// Takes broken connections back as well, since acquire checks the status before lending. One
// connection serves one waiter, so one is woken.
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

// The binding belongs to the calling thread: a statement that work sends from another thread would
// run on another connection, outside the transaction. Null removes the entry.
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
    if (PQstatus(connection) != CONNECTION_OK) throw Dropped(message);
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
    auto& statements = sessions_.at(connection).prepared;
    if (auto found = statements.find(key); found != statements.end()) return found->second;
    if (statements.size() >= kMaxPrepared) return {};
    std::string name = "zumblo_" + std::to_string(statements.size() + 1);
    std::string text = serverText(sql, types.size());
    Result result{PQprepare(connection, name.c_str(), text.c_str(), static_cast<int>(types.size()), types.data())};
    throwIfFailed(connection, result.handle);
    statements.emplace(key, name);
    return name;
}

namespace {

// A statement's values as libpq sends them, apart from the statement text. A statement is
// prepared per parameter types (the key): a NULL lets the server choose the slot's type.
struct Bound {
    std::vector<std::string> texts;
    std::vector<const char*> values;
    std::vector<Oid> types;
    std::string key;

    Bound(const std::string& sql, const std::vector<StoreValue>& parameters)
        : texts(parameters.size()), values(parameters.size(), nullptr), types(parameters.size(), 0), key(sql) {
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
    }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
    int count() const { return static_cast<int>(values.size()); }
};

std::vector<StoreRow> rowsOf(const PGresult* result) {
    std::vector<StoreRow> rows;
    int rowCount = PQntuples(result), columns = PQnfields(result);
    rows.reserve(static_cast<std::size_t>(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        StoreRow row;
        row.values.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) row.values.push_back(cell(result, r, c));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Whether a statement may change rows (anything but a plain SELECT).
bool mayChange(const std::string& sql) {
    std::size_t start = sql.find_first_not_of(" \t\r\n(");
    if (start == std::string::npos || sql.size() - start < 6) return true;
    std::string word = sql.substr(start, 6);
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word != "SELECT";
}

const char* const kTransactionId = "SELECT pg_current_xact_id_if_assigned()::text";

} // namespace

std::vector<StoreRow> PostgresStore::run(PGconn* connection, const std::string& sql,
                                         const std::vector<StoreValue>& parameters) {
    Session& session = sessions_.at(connection);
    if (!session.queued.empty() || (session.begun && session.transactionId.empty() && mayChange(sql)))
        return runPipelined(connection, sql, parameters);
    Bound bound(sql, parameters);
    std::string name = prepared(connection, bound.key, sql, bound.types);
    Result result{name.empty() ? PQexecParams(connection, serverText(sql, parameters.size()).c_str(), bound.count(),
                                              bound.types.data(), bound.values.data(), nullptr, nullptr, 0)
                               : PQexecPrepared(connection, name.c_str(), bound.count(), bound.values.data(), nullptr,
                                                nullptr, 0)};
    throwIfFailed(connection, result.handle);
    return rowsOf(result.handle);
}

std::vector<StoreRow> PostgresStore::runPipelined(PGconn* connection, const std::string& sql,
                                                  const std::vector<StoreValue>& parameters) {
    Session& session = sessions_.at(connection);
    bool beginning = !session.begun && !session.queued.empty();
    for (int attempt = 1;; ++attempt) {
        std::vector<const Statement*> pieces;
        for (const Statement& queued : session.queued) pieces.push_back(&queued);
        Statement own{sql, parameters};
        std::size_t ownIndex = pieces.size();
        pieces.push_back(&own);
        // Asked with what may be the transaction's first change, for a commit whose answer is lost.
        Statement id{kTransactionId, {}};
        bool asksId = session.transactionId.empty() && mayChange(sql);
        if (asksId) pieces.push_back(&id);
        // Prepared (or found) before the pipeline starts: a pipeline cannot wait for a PREPARE.
        std::vector<std::unique_ptr<Bound>> bounds;
        std::vector<std::string> names;
        bool sent = true;
        try {
            for (const Statement* piece : pieces) {
                bounds.push_back(std::make_unique<Bound>(piece->sql, piece->parameters));
                bool isBegin = piece->sql.rfind("BEGIN", 0) == 0;  // as text, like COMMIT
                names.push_back(isBegin ? std::string()
                                        : prepared(connection, bounds.back()->key, piece->sql, bounds.back()->types));
            }
        } catch (const StoreError&) {
            if (PQstatus(connection) == CONNECTION_OK || !beginning) throw;
            sent = false;
        }
        sent = sent && PQenterPipelineMode(connection) == 1;
        for (std::size_t i = 0; sent && i < pieces.size(); ++i) {
            const Bound& b = *bounds[i];
            sent = names[i].empty()
                       ? PQsendQueryParams(connection, serverText(pieces[i]->sql, b.values.size()).c_str(), b.count(),
                                           b.types.data(), b.values.data(), nullptr, nullptr, 0) == 1
                       : PQsendQueryPrepared(connection, names[i].c_str(), b.count(), b.values.data(), nullptr,
                                             nullptr, 0) == 1;
        }
        sent = sent && PQpipelineSync(connection) == 1;
        std::vector<StoreRow> rows;
        std::string failure, transactionId;
        bool conflict = false;
        for (std::size_t i = 0; sent && i < pieces.size() && PQstatus(connection) == CONNECTION_OK; ++i) {
            while (PGresult* handle = PQgetResult(connection)) {
                Result result{handle};
                ExecStatusType status = PQresultStatus(handle);
                if (status == PGRES_PIPELINE_ABORTED) continue;  // after an earlier failure
                if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                    if (failure.empty()) {
                        // The primary message only: the detail may quote the values of a row.
                        const char* primary = PQresultErrorField(handle, PG_DIAG_MESSAGE_PRIMARY);
                        failure = std::string("a statement failed: ") + (primary ? primary : reasonOf(connection).c_str());
                        conflict = isConflict(PQresultErrorField(handle, PG_DIAG_SQLSTATE));
                    }
                } else if (i == ownIndex) {
                    rows = rowsOf(handle);
                } else if (asksId && i == ownIndex + 1 && PQntuples(handle) > 0 && !PQgetisnull(handle, 0, 0)) {
                    transactionId = PQgetvalue(handle, 0, 0);
                }
            }
        }
        if (sent && PQstatus(connection) == CONNECTION_OK) {
            Result end{PQgetResult(connection)};  // the pipeline's sync point
            PQexitPipelineMode(connection);
        } else if (PQpipelineStatus(connection) != PQ_PIPELINE_OFF) {
            PQexitPipelineMode(connection);
        }
        if (PQstatus(connection) != CONNECTION_OK) {
            // Dropped while it was idle (the server restarted) before this transaction did
            // anything: it begins anew on a new session.
            if (beginning && attempt == 1) {
                reconnect(connection);
                continue;
            }
            throw Dropped("the connection to the database was lost: " + reasonOf(connection));
        }
        if (!sent) throw StoreError("a statement could not be sent: " + reasonOf(connection));
        session.queued.clear();
        if (beginning) session.begun = true;
        if (!failure.empty()) {
            if (conflict) throw Conflict(failure);
            throw StoreError(failure);
        }
        if (!transactionId.empty()) session.transactionId = transactionId;
        return rows;
    }
}

void PostgresStore::execute(const std::string& sql, const std::vector<StoreValue>& parameters) { query(sql, parameters); }

std::vector<StoreRow> PostgresStore::query(const std::string& sql, const std::vector<StoreValue>& parameters) {
    // Inside a transaction the thread must not borrow a second connection: it would miss the
    // uncommitted changes, and with a pool of one it would wait forever. Outside one, a Conflict
    // reaches the caller as a StoreError without a retry.
    if (PGconn* connection = currentConnection()) return run(connection, sql, parameters);
    Lease lease(*this);
    return run(lease.get(), sql, parameters);
}

void PostgresStore::transaction(const std::function<void()>& work, Isolation isolation) {
    if (currentConnection()) {  // a nested call joins the running transaction
        work();
        return;
    }
    Lease lease(*this);
    PGconn* connection = lease.get();
    Session& session = sessions_.at(connection);
    struct Binding {
        PostgresStore& store;
        Session& session;
        ~Binding() {
            session.endTransaction();
            store.bindThread(nullptr);
        }
    } binding{*this, session};
    bindThread(connection);
    const char* begin = isolation == Isolation::Serial ? "BEGIN ISOLATION LEVEL SERIALIZABLE"
                                                       : "BEGIN ISOLATION LEVEL READ COMMITTED";
    for (int attempt = 1;; ++attempt) {
        session.endTransaction();
        session.queued.push_back({begin, {}});
        try {
            work();
            commit(connection);
            return;
        } catch (const Conflict& conflict) {
            rollBack(connection);
            if (attempt >= kMaxAttempts)
                throw StoreError(std::string("gave up after ") + std::to_string(attempt) +
                                 " conflicts with concurrent requests: " + conflict.what());
            ++conflicts_;
            pause(attempt);
        } catch (const Dropped& dropped) {
            // Rolled back by the server with its session; a server restarting may take a moment
            // to take connections again.
            session.endTransaction();
            if (attempt >= kMaxAttempts)
                throw StoreError(std::string("gave up after ") + std::to_string(attempt) +
                                 " lost connections: " + dropped.what());
            pause(attempt);
            if (PQstatus(connection) != CONNECTION_OK) reconnect(connection);
        } catch (const StoreOutcomeUnknown&) {
            throw;  // nothing left to roll back
        } catch (...) {
            rollBack(connection);
            throw;
        }
    }
}

void PostgresStore::rollBack(PGconn* connection) {
    Session& session = sessions_.at(connection);
    bool begun = session.begun;
    session.endTransaction();
    if (!begun || PQstatus(connection) != CONNECTION_OK) return;  // nothing reached the server
    Result result{PQexec(connection, "ROLLBACK")};
    if (PQresultStatus(result.handle) != PGRES_COMMAND_OK)
        Log::error("game service: rollback failed: %s", reasonOf(connection).c_str());
}

void PostgresStore::commit(PGconn* connection) {
    Session& session = sessions_.at(connection);
    // A transaction that sent nothing (its BEGIN still queued) has nothing to commit.
    if (!session.begun) return;
    // Empty for a transaction that changed nothing: its outcome changes nothing.
    std::string transaction = session.transactionId;
    session.endTransaction();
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
    for (int attempt = 1;; ++attempt) {
        try {
            reconnect(connection);
            std::vector<StoreRow> rows = run(connection, "SELECT pg_xact_status(CAST(? AS xid8))", {transaction});
            status = rows.empty() ? std::string() : rows[0].text(0);
            break;
        } catch (const StoreError& error) {
            // The new connection may be dropped too while the server restarts: asked a few times.
            if (attempt >= kStatusAttempts)
                throw StoreOutcomeUnknown(std::string("a commit's outcome is not known: ") + error.what());
            pause(attempt);
        }
    }
    if (status == "committed") return;
    if (status == "aborted") throw Dropped("the commit was not kept (the connection broke)");
    throw StoreOutcomeUnknown("a commit's outcome is not known (the database says \"" + status + "\")");
}

// The lock lasts until the transaction ends, so call this inside transaction; on its own it would
// be released as soon as the statement finished.
void PostgresStore::lockSchema() { query("SELECT pg_advisory_xact_lock(?)", {kSchemaLockKey}); }

void PostgresStore::lockKey(long long key) {
    PGconn* connection = currentConnection();
    if (!connection) return;  // outside a transaction there is nothing to hold it for
    // The two-number form: a space of its own, apart from the schema's one-number key. Sent with
    // the transaction's next statement.
    long long high = key >> 32;
    long long low = static_cast<long long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(key & 0xffffffffLL)));
    sessions_.at(connection).queued.push_back(
        {"SELECT pg_advisory_xact_lock(CAST(? AS INTEGER), CAST(? AS INTEGER))", {high, low}});
}
