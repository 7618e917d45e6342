/*
 * Reads result cells leniently, so a caller need not care whether a database handed a number back
 * as an integer or as text, and a column past the end reads like NULL.
 */
#include "service/ServiceStore.h"

#include <cstdlib>

long long StoreRow::integer(std::size_t column) const {
    if (column >= values.size()) return 0;
    if (const auto* number = std::get_if<long long>(&values[column])) return *number;
    // Text without leading digits gives 0 and trailing characters are ignored, so "12x" reads as
    // 12.
    if (const auto* text = std::get_if<std::string>(&values[column])) return std::atoll(text->c_str());
    return 0;
}

std::string StoreRow::text(std::size_t column) const {
    if (column >= values.size()) return {};
    if (const auto* text = std::get_if<std::string>(&values[column])) return *text;
    if (const auto* number = std::get_if<long long>(&values[column])) return std::to_string(*number);
    return {};
}

long long ServiceStore::queryInteger(const std::string& sql, const std::vector<StoreValue>& parameters,
                                     long long fallback) {
    std::vector<StoreRow> rows = query(sql, parameters);
    return rows.empty() ? fallback : rows.front().integer(0);
}
