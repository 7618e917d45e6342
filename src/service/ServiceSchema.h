#pragma once

#include <string>

class ServiceStore;

// The service's tables, versioned: the table schema_version lists the versions applied, and
// create() applies the missing ones in order (a new version is a new entry at the end of the
// list in ServiceSchema.cpp, never a change to an old one).
class ServiceSchema {
public:
    static constexpr int kVersion = 7;
    static void create(ServiceStore& store);
    // The newest version the store's database has (0 for a new one).
    static int appliedVersion(ServiceStore& store);
    // Sets a number of the meta table (made or replaced).
    static void setMeta(ServiceStore& store, const std::string& key, long long value);
};
