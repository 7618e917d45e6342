#pragma once

#include <cstddef>
#include <string>

// What PostgreSQL needs said differently from the service's SQL: numbered parameters instead of
// "?", and 64-bit integer columns with identity keys instead of SQLite's INTEGER columns.
class PostgresDialect {
public:
    // "?" outside quotes and comments becomes $1, $2, …; count receives how many there were.
    static std::string numberedParameters(const std::string& sql, std::size_t& count);
    // A CREATE TABLE with SQLite's INTEGER columns (and INTEGER PRIMARY KEY AUTOINCREMENT) in
    // PostgreSQL's types; any other statement comes back as it is.
    static std::string columnTypes(const std::string& sql);
};
