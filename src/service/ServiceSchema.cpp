#include "service/ServiceSchema.h"

#include "service/ServiceStore.h"

void ServiceSchema::create(ServiceStore& store) {
    store.transaction([&] {
        store.execute("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        // Players and the simulated circle: kind 0 a player, 1 a simulated player, 2 a messenger
        // friend who does not play (invitations only).
        store.execute(
            "CREATE TABLE IF NOT EXISTS accounts ("
            " user_id INTEGER PRIMARY KEY, kind INTEGER NOT NULL DEFAULT 0, device_hash TEXT UNIQUE,"
            " nickname TEXT NOT NULL, picture TEXT NOT NULL DEFAULT '', supported_device INTEGER NOT NULL DEFAULT 1,"
            " message_blocked INTEGER NOT NULL DEFAULT 0, exp INTEGER NOT NULL DEFAULT 0,"
            " heart INTEGER NOT NULL DEFAULT 0, heart_regen_starts_at INTEGER NOT NULL DEFAULT 0,"
            " private_data TEXT NOT NULL DEFAULT '', public_data TEXT NOT NULL DEFAULT '',"
            " best_score INTEGER NOT NULL DEFAULT 0, season_score INTEGER NOT NULL DEFAULT 0,"
            " last_season_score INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL DEFAULT 0)");
        store.execute(
            "CREATE TABLE IF NOT EXISTS tokens (hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL,"
            " kind INTEGER NOT NULL, expires_at INTEGER NOT NULL)");
        store.execute(
            "CREATE TABLE IF NOT EXISTS messages (message_id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " receiver_id INTEGER NOT NULL, sender_id INTEGER NOT NULL, heart INTEGER NOT NULL DEFAULT 0,"
            " message TEXT NOT NULL DEFAULT '', data TEXT NOT NULL DEFAULT '', sent_at INTEGER NOT NULL)");
        store.execute("CREATE INDEX IF NOT EXISTS messages_by_receiver ON messages (receiver_id)");
        // The last heart (kind 0) or invitation (kind 1) a sender sent a receiver.
        store.execute(
            "CREATE TABLE IF NOT EXISTS sends (sender_id INTEGER NOT NULL, receiver_id INTEGER NOT NULL,"
            " kind INTEGER NOT NULL, sent_at INTEGER NOT NULL, PRIMARY KEY (sender_id, receiver_id, kind))");
        store.execute(
            "CREATE TABLE IF NOT EXISTS invitations (sender_id INTEGER NOT NULL, receiver_id INTEGER NOT NULL,"
            " sent_at INTEGER NOT NULL)");
        // Sandbox store orders: state 0 paid, 1 finished; reported says the request's success
        // reached the game (it then owns the goods and only the finish is missing).
        store.execute(
            "CREATE TABLE IF NOT EXISTS orders (order_id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " user_id INTEGER NOT NULL, pack INTEGER NOT NULL, state INTEGER NOT NULL DEFAULT 0,"
            " reported INTEGER NOT NULL DEFAULT 0, paid_at INTEGER NOT NULL, finished_at INTEGER NOT NULL DEFAULT 0)");
        store.execute("INSERT OR IGNORE INTO meta (key, value) VALUES ('schema_version', ?)",
                      {static_cast<long long>(kVersion)});
    });
}
