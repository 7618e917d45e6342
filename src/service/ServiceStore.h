#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// A value in or out of the store: SQL NULL, an integer or a text.
using StoreValue = std::variant<std::nullptr_t, long long, std::string>;

// One result row, with tolerant readers (NULL reads as 0 or "").
struct StoreRow {
    std::vector<StoreValue> values;

    long long integer(std::size_t column) const;
    std::string text(std::size_t column) const;
};

// Thrown by a store when a statement fails; the service turns it into an error answer.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The service's storage: plain SQL with "?" parameters, in transactions. SQLite implements it
// today; a shared database server can stand behind the same few calls.
class ServiceStore {
public:
    virtual ~ServiceStore() = default;

    virtual void execute(const std::string& sql, const std::vector<StoreValue>& parameters = {}) = 0;
    virtual std::vector<StoreRow> query(const std::string& sql, const std::vector<StoreValue>& parameters = {}) = 0;
    // Runs work as one transaction that takes the write lock at once: committed when work
    // returns, rolled back when it throws (the exception goes on).
    virtual void transaction(const std::function<void()>& work) = 0;

    // The first row's first column as an integer, or fallback when there is no row.
    long long queryInteger(const std::string& sql, const std::vector<StoreValue>& parameters, long long fallback = 0);
};
