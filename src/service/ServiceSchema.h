#pragma once

class ServiceStore;

// The service's tables, created when missing. A new version adds tables or columns here.
class ServiceSchema {
public:
    static constexpr int kVersion = 1;
    static void create(ServiceStore& store);
};
