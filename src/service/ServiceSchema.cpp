#include "service/ServiceSchema.h"

#include <initializer_list>
#include <string>

#include "engine/platform/Log.h"
#include "service/ServiceStore.h"

namespace {

struct Column {
    const char* table;
    const char* name;
    const char* definition;
};

struct Migration {
    int version;
    std::initializer_list<const char*> statements;
    // Added when missing (no IF NOT EXISTS for columns in both stores).
    std::initializer_list<Column> columns = {};
};

bool hasColumn(ServiceStore& store, const Column& column) {
    // Asked under a savepoint: a failed statement must not end a PostgreSQL transaction.
    store.execute("SAVEPOINT probe_column");
    try {
        store.query(std::string("SELECT ") + column.name + " FROM " + column.table + " WHERE 0 = 1");
        store.execute("RELEASE SAVEPOINT probe_column");
        return true;
    } catch (const StoreError&) {
        store.execute("ROLLBACK TO SAVEPOINT probe_column");
        store.execute("RELEASE SAVEPOINT probe_column");
        return false;
    }
}

// Every statement also fits a database made before versions were counted (IF NOT EXISTS).
const Migration kMigrations[] = {
    {1,
     {
         "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
         // Players and the simulated circle: kind 0 a player, 1 a simulated player, 2 a messenger
         // friend who does not play (invitations only).
         "CREATE TABLE IF NOT EXISTS accounts ("
         " user_id INTEGER PRIMARY KEY, kind INTEGER NOT NULL DEFAULT 0, device_hash TEXT UNIQUE,"
         " nickname TEXT NOT NULL, picture TEXT NOT NULL DEFAULT '', supported_device INTEGER NOT NULL DEFAULT 1,"
         " message_blocked INTEGER NOT NULL DEFAULT 0, exp INTEGER NOT NULL DEFAULT 0,"
         " heart INTEGER NOT NULL DEFAULT 0, heart_regen_starts_at INTEGER NOT NULL DEFAULT 0,"
         " private_data TEXT NOT NULL DEFAULT '', public_data TEXT NOT NULL DEFAULT '',"
         " best_score INTEGER NOT NULL DEFAULT 0, season_score INTEGER NOT NULL DEFAULT 0,"
         " last_season_score INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL DEFAULT 0)",
         "CREATE TABLE IF NOT EXISTS tokens (hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL,"
         " kind INTEGER NOT NULL, expires_at INTEGER NOT NULL)",
         "CREATE TABLE IF NOT EXISTS messages (message_id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " receiver_id INTEGER NOT NULL, sender_id INTEGER NOT NULL, heart INTEGER NOT NULL DEFAULT 0,"
         " message TEXT NOT NULL DEFAULT '', data TEXT NOT NULL DEFAULT '', sent_at INTEGER NOT NULL)",
         "CREATE INDEX IF NOT EXISTS messages_by_receiver ON messages (receiver_id)",
         // The last heart (kind 0) or invitation (kind 1) a sender sent a receiver.
         "CREATE TABLE IF NOT EXISTS sends (sender_id INTEGER NOT NULL, receiver_id INTEGER NOT NULL,"
         " kind INTEGER NOT NULL, sent_at INTEGER NOT NULL, PRIMARY KEY (sender_id, receiver_id, kind))",
         "CREATE TABLE IF NOT EXISTS invitations (sender_id INTEGER NOT NULL, receiver_id INTEGER NOT NULL,"
         " sent_at INTEGER NOT NULL)",
         // Sandbox store orders: state 0 paid, 1 finished; reported says the request's success
         // reached the game (it then owns the goods and only the finish is missing).
         "CREATE TABLE IF NOT EXISTS orders (order_id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " user_id INTEGER NOT NULL, pack INTEGER NOT NULL, state INTEGER NOT NULL DEFAULT 0,"
         " reported INTEGER NOT NULL DEFAULT 0, paid_at INTEGER NOT NULL, finished_at INTEGER NOT NULL DEFAULT 0)",
     }},
    // Many players: the per-player lookups that scanned whole tables.
    {2,
     {
         "CREATE INDEX IF NOT EXISTS tokens_by_user ON tokens (user_id)",
         "CREATE INDEX IF NOT EXISTS orders_by_user ON orders (user_id, state)",
         "CREATE INDEX IF NOT EXISTS invitations_by_sender ON invitations (sender_id, sent_at)",
     }},
    // Answers kept for requests with an idempotency key (AnsweredRequests), so that a request sent
    // again after its answer was lost is not applied twice.
    {3,
     {
         "CREATE TABLE IF NOT EXISTS answered_requests (answer_id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " user_id INTEGER NOT NULL, request_key TEXT NOT NULL, success INTEGER NOT NULL, answer TEXT NOT NULL,"
         " answered_at INTEGER NOT NULL, UNIQUE (user_id, request_key))",
         "CREATE INDEX IF NOT EXISTS answered_requests_by_user ON answered_requests (user_id, answer_id)",
     }},
    // Expired tokens found without a scan; a renewed refresh token stays usable until its
    // successors are first used (predecessor: the digest of the token they replace); a kept answer
    // knows the request it answered (request_digest; empty for answers kept before).
    {4,
     {
         "CREATE INDEX IF NOT EXISTS tokens_by_expiry ON tokens (expires_at)",
     },
     {
         {"tokens", "predecessor", "TEXT NOT NULL DEFAULT ''"},
         {"answered_requests", "request_digest", "TEXT NOT NULL DEFAULT ''"},
     }},
    // The economy ledger (EconomyLedger): what the service granted or confirmed, with its cause.
    {5,
     {
         "CREATE TABLE IF NOT EXISTS economy_ledger (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " user_id INTEGER NOT NULL, cause TEXT NOT NULL, gold INTEGER NOT NULL DEFAULT 0,"
         " dia INTEGER NOT NULL DEFAULT 0, gift INTEGER NOT NULL DEFAULT 0, heart INTEGER NOT NULL DEFAULT 0,"
         " settled INTEGER NOT NULL DEFAULT 0, at INTEGER NOT NULL)",
         "CREATE INDEX IF NOT EXISTS economy_ledger_waiting ON economy_ledger (user_id, settled)",
     }},
    // Friends on a public server (FriendGraph): each friendship as two rows, so a player's friends
    // are one key range; requests waiting (refused_at 0) or refused; the players' friend codes.
    // Accounts by kind: the simulated circle and the messenger friends without a scan.
    {6,
     {
         "CREATE TABLE IF NOT EXISTS friendships (user_id INTEGER NOT NULL, friend_id INTEGER NOT NULL,"
         " since INTEGER NOT NULL, PRIMARY KEY (user_id, friend_id))",
         "CREATE TABLE IF NOT EXISTS friend_requests (sender_id INTEGER NOT NULL, receiver_id INTEGER NOT NULL,"
         " sent_at INTEGER NOT NULL, refused_at INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (sender_id, receiver_id))",
         "CREATE INDEX IF NOT EXISTS friend_requests_by_receiver ON friend_requests (receiver_id, refused_at)",
         "CREATE TABLE IF NOT EXISTS friend_codes (code TEXT PRIMARY KEY, user_id INTEGER NOT NULL UNIQUE)",
         "CREATE INDEX IF NOT EXISTS accounts_by_kind ON accounts (kind)",
     }},
    // The games the service started (GameTickets): the board's seed, the result posted against it,
    // its replay while it waits for its check (hexadecimal text), and how the check ended.
    {7,
     {
         "CREATE TABLE IF NOT EXISTS game_tickets (ticket_id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " user_id INTEGER NOT NULL, seed INTEGER NOT NULL, state INTEGER NOT NULL DEFAULT 0,"
         " issued_at INTEGER NOT NULL, posted_at INTEGER NOT NULL DEFAULT 0, score INTEGER NOT NULL DEFAULT 0,"
         " exp INTEGER NOT NULL DEFAULT 0, exp_before INTEGER NOT NULL DEFAULT 0, replay TEXT NOT NULL DEFAULT '',"
         " reason TEXT NOT NULL DEFAULT '', checked_at INTEGER NOT NULL DEFAULT 0)",
         "CREATE INDEX IF NOT EXISTS game_tickets_by_user ON game_tickets (user_id, state)",
         "CREATE INDEX IF NOT EXISTS game_tickets_by_state ON game_tickets (state, ticket_id)",
     }},
};

} // namespace

int ServiceSchema::appliedVersion(ServiceStore& store) {
    return static_cast<int>(store.queryInteger("SELECT COALESCE(MAX(version), 0) FROM schema_version", {}));
}

void ServiceSchema::setMeta(ServiceStore& store, const std::string& key, long long value) {
    store.execute("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                  {key, value});
}

void ServiceSchema::create(ServiceStore& store) {
    store.transaction([&] {
        store.lockSchema();
        store.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)");
        int applied = appliedVersion(store);
        if (applied > kVersion)
            Log::warning("game service: the database has schema version %d, newer than this program's %d", applied,
                         kVersion);
        for (const Migration& migration : kMigrations) {
            // Each version is applied once by its own row, so one missing below the highest (a
            // database that skipped it) is still applied; every statement may run again safely.
            if (store.queryInteger("SELECT COUNT(*) FROM schema_version WHERE version = ?",
                                   {static_cast<long long>(migration.version)}) > 0)
                continue;
            for (const char* statement : migration.statements) store.execute(statement);
            for (const Column& column : migration.columns)
                if (!hasColumn(store, column))
                    store.execute(std::string("ALTER TABLE ") + column.table + " ADD COLUMN " + column.name + " " +
                                  column.definition);
            store.execute("INSERT INTO schema_version (version) VALUES (?)", {static_cast<long long>(migration.version)});
            if (applied > 0) Log::info("game service: database schema moved to version %d", migration.version);
        }
    });
}
