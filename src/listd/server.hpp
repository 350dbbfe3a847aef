#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "listd/http.hpp"
#include "listd/log.hpp"
#include "listd/service.hpp"

namespace listd {

struct ServerConfig {
    std::string host = "0.0.0.0";
    int port = 80;  // 0: any free port, see Server::port()
    int threads = 0;  // 0: one per processor
    int maxConnections = 1024;
    // So that one address cannot take every slot; trusted proxies, which
    // speak for many clients, are not counted.
    int maxConnectionsPerAddress = 32;
    int idleTimeoutMs = 15'000;     // keep-alive connection with nothing to do
    int requestTimeoutMs = 10'000;  // from the first byte of a request (blank lines too) to its end
    HttpLimits http;
    Log* log = nullptr;  // the service's messages; none when null
    bool requestLog = true;  // and one line per request
};

// The number of worker threads `configured` (0: one per processor) means.
int workerThreads(int configured);

// Worker threads, each with its own poll loop and its own listening socket
// on the same port (SO_REUSEPORT), so the kernel spreads connections and the
// threads share nothing on the hot path.
class Server {
public:
    Server(Service& service, ServerConfig config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts the workers; throws std::runtime_error on failure,
    // also when something listens on the address already.
    void start();
    int port() const { return port_; }
    // Stops accepting, lets pending replies go out (briefly) and joins.
    void stop();

private:
    class Worker;
    // Counts a connection from `address`; false when it has its share.
    bool admit(const std::string& address);
    void release(const std::string& address);

    Service& service_;
    ServerConfig config_;
    int port_ = 0;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<int> connections_{0};
    std::mutex addressesMutex_;
    std::unordered_map<std::string, int> perAddress_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;
};

}  // namespace listd
