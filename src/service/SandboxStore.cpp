/*
 * Plays the part of a store for purchases, keeping each one as a row in the orders table.
 * request() records a paid order, finish() closes one, and checkInventory() and writeInventory()
 * tell which are still open. A Failure setting, read from an option or the environment, makes
 * request() refuse purchases or take them while withholding the answer, so that the recovery
 * through checkInventory() and finish() can be exercised.
 */
#include "service/SandboxStore.h"

#include <cstdlib>

#include "engine/platform/Log.h"
#include "service/JsonOut.h"
#include "service/ServiceStatus.h"
#include "service/ServiceStore.h"

namespace {

// These values are stored in orders.state, so changing them would misread existing rows.
constexpr long long kPaid = 0;
constexpr long long kFinished = 1;

bool parseStatus(const std::string& text, int& status) {
    // Asking for the minus sign first also rules out the leading blanks and plus sign strtol would
    // accept.
    if (text.size() < 2 || text[0] != '-') return false;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number from -100000 to -1: "-5" passes, while "-5x", "-0" and
    // "-100001" do not. A number too large for long is clamped by strtol and falls outside the
    // range too.
    if (*end != '\0' || value >= 0 || value < -100000) return false;
    status = static_cast<int>(value);
    return true;
}

} // namespace

// No value means the text was not understood; an empty text or "none" is a valid setting that asks
// for no failure.
std::optional<SandboxStore::Failure> SandboxStore::Failure::parse(const std::string& text) {
    Failure failure;
    if (text.empty() || text == "none") return failure;
    if (text == "unfinished") {
        failure.kind = Kind::Unfinished;
        return failure;
    }
    if (!parseStatus(text, failure.status)) return std::nullopt;
    failure.kind = Kind::Status;
    return failure;
}

SandboxStore::Failure SandboxStore::Failure::fromSetting(const std::string& optionText) {
    // A non-empty option decides alone; the environment is consulted only when the option is
    // empty.
    if (!optionText.empty()) return parse(optionText).value_or(Failure{});
    const char* environment = std::getenv(kEnvironmentVariable);
    if (!environment) return {};
    if (auto failure = parse(environment)) return *failure;
    Log::warning("%s=\"%s\" is not a store failure (a negative status or \"unfinished\"); ignored",
                 kEnvironmentVariable, environment);
    return {};
}

std::string SandboxStore::Failure::describe() const {
    switch (kind) {
    case Kind::Status: return "purchases refused with status " + std::to_string(status);
    case Kind::Unfinished: return "purchases left paid but unfinished";
    case Kind::None: break;
    }
    return "purchases succeed";
}

SandboxStore::Answer SandboxStore::request(long long userId, int pack, long long now) {
    if (pack < 0 || pack >= kPackCount) return {ServiceStatus::kBadRequest, "no such pack", {}};
    // A configured refusal returns before the insert, so it leaves no order behind.
    if (failure_.kind == Failure::Kind::Status) return {failure_.status, "the sandbox store refuses purchases", {}};
    bool lost = failure_.kind == Failure::Kind::Unfinished;
    // The lost case still writes a paid order, but with reported 0, which is how checkInventory()
    // later tells it from a delivered one.
    store_.execute("INSERT INTO orders (user_id, pack, state, reported, paid_at) VALUES (?, ?, ?, ?, ?)",
                   {userId, static_cast<long long>(pack), kPaid, lost ? 0LL : 1LL, now});
    Log::info("sandbox store: pack %d paid%s", pack, lost ? " (the answer is withheld)" : "");
    if (lost) return {ServiceStatus::kStoreProblem, "the purchase was paid but its answer was lost", {}, true};
    return {0, {}, {}, true};
}

SandboxStore::Answer SandboxStore::finish(long long userId, int pack, long long now) {
    if (pack < 0 || pack >= kPackCount) return {ServiceStatus::kBadRequest, "no such pack", {}};
    // Finishing an order already finished (a repeated call) is not an error.
    store_.execute(
        "UPDATE orders SET state = ?, reported = 1, finished_at = ? WHERE order_id = "
        "(SELECT order_id FROM orders WHERE user_id = ? AND pack = ? AND state = ? ORDER BY order_id LIMIT 1)",
        {kFinished, now, userId, static_cast<long long>(pack), kPaid});
    return {};
}

// Tells of the oldest open order only, so several are worked off by finishing one and asking
// again.
SandboxStore::Answer SandboxStore::checkInventory(long long userId) {
    std::vector<StoreRow> pending = store_.query(
        "SELECT pack, reported FROM orders WHERE user_id = ? AND state = ? ORDER BY order_id LIMIT 1", {userId, kPaid});
    if (pending.empty()) return {};
    int pack = static_cast<int>(pending.front().integer(0));
    if (pending.front().integer(1) == 0)
        return {ServiceStatus::kPaidNotDelivered, "a paid purchase was not delivered", pack};
    return {ServiceStatus::kFinishPending, "a delivered purchase is not finished", pack};
}

void SandboxStore::writeInventory(long long userId, JsonOut& out) {
    out.beginArray("orders");
    for (const StoreRow& row :
         store_.query("SELECT order_id, pack, paid_at FROM orders WHERE user_id = ? AND state = ? ORDER BY order_id",
                      {userId, kPaid})) {
        out.beginObject().member("order_id", row.integer(0)).member("index", row.integer(1));
        out.member("paid_at", row.integer(2)).endObject();
    }
    out.endArray();
}

// Removes finished orders as well as open ones.
void SandboxStore::forget(long long userId) { store_.execute("DELETE FROM orders WHERE user_id = ?", {userId}); }
