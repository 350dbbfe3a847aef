/*
 * The parsed command line: Options gathers server, service and store settings with their defaults,
 * and parseOptions fills it or throws OptionError.
 */
#pragma once

#include <stdexcept>
#include <string>

#include "listd/server.hpp"
#include "listd/service.hpp"
#include "listd/sqlite_store.hpp"

namespace listd {

inline constexpr const char* kVersion = "0.1.0";

struct Options {
    ServerConfig server;
    ServiceConfig service;
    std::string db = "kamiro-listd.db";
    SyncMode sync = SyncMode::Full;
    std::string redis;
    std::string redisPrefix = "kamiro-listd:";
    int redisTimeoutMs = 1000;
    bool help = false;
    bool version = false;
};

// Raised for any rejected argument; its message names the option and the text given.
class OptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options parseOptions(int argc, const char* const* argv);
// Splits "HOST:PORT", "[V6]:PORT" or ":PORT"; an empty host means any.
void parseListen(const std::string& text, std::string& host, int& port);
std::string usage();

}  // namespace listd
