// The server-list client's tests: a stand-in for the list service, where the
// game's requests go, and the menus over a scene for the screens.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assets/assets_test_support.hpp"
#include "game.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "profile.hpp"
#include "scene/scene_run.hpp"
#include "settings.hpp"
#include "trelm/commands.hpp"

namespace kamiro::test {

// How the stand-in answers a request: `reply` at once, then `trickle` a byte
// every `pace`; then it closes, or with `hold` keeps the connection until the
// game closes it. One that does not accept leaves every connect waiting.
struct Script {
    std::string reply{};
    std::string trickle{};
    std::chrono::milliseconds pace{1000};
    bool hold = false;
    bool accepts = true;
};

// A stand-in for the list service on a loopback port of its own: it keeps the
// bytes of every request (up to the empty line that ends it) and answers each
// as its script says, one connection at a time. The game's requests are
// synchronous, so once a call returns its request is in requests().
class CannedListService {
public:
    explicit CannedListService(std::string reply) : CannedListService(Script{std::move(reply)}) {}
    explicit CannedListService(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        // A backlog of one that a connection of its own fills: the system drops
        // every later connect's first packet, so the connect waits.
        const int backlog = script_.accepts ? 8 : 0;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, backlog) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            throw std::runtime_error("the canned list service cannot listen");
        port_ = ntohs(addr.sin_port);
        if (!script_.accepts) {
            filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (filler_ < 0 || ::connect(filler_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
                throw std::runtime_error("the canned list service cannot fill its backlog");
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~CannedListService() {
        stop_ = true;
        thread_.join();
        if (filler_ >= 0) ::close(filler_);
        ::close(listener_);
    }
    CannedListService(const CannedListService&) = delete;
    CannedListService& operator=(const CannedListService&) = delete;

    int port() const { return port_; }
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void setReply(std::string reply) { setScript(Script{std::move(reply)}); }
    void setScript(Script script) {
        std::lock_guard lock(mutex_);
        script_ = std::move(script);
    }

private:
    void serve() {
        while (!stop_) {
            if (!accepts()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            std::string request;
            char buffer[4096];
            pollfd in{fd, POLLIN, 0};
            while (request.find("\r\n\r\n") == std::string::npos && ::poll(&in, 1, 5000) > 0) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            Script script;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                script = script_;
            }
            bool open = sendAll(fd, script.reply);
            for (std::size_t i = 0; open && i < script.trickle.size(); ++i)
                open = pause(fd, script.pace) && sendAll(fd, script.trickle.substr(i, 1));
            while (open && script.hold) open = pause(fd, std::chrono::milliseconds(20));
            ::close(fd);
        }
    }

    bool accepts() const {
        std::lock_guard lock(mutex_);
        return script_.accepts;
    }

    static bool sendAll(int fd, const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Waits `span` in short steps; false once the service stops or the game
    // closed its end (anything it sends after the request is ignored).
    bool pause(int fd, std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            if (stop_) return false;
            pollfd in{fd, POLLIN, 0};
            if (::poll(&in, 1, 20) > 0) {
                char byte;
                if (::recv(fd, &byte, 1, 0) <= 0) return false;
            }
        }
        return !stop_;
    }

    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
    Script script_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The game's requests go to 127.0.0.1:port while one lives.
class ListServiceAt {
public:
    explicit ListServiceAt(int port) { ::setenv("KAMIRO_LIST_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1); }
    explicit ListServiceAt(const std::string& value) { ::setenv("KAMIRO_LIST_SERVER", value.c_str(), 1); }
    ~ListServiceAt() { ::unsetenv("KAMIRO_LIST_SERVER"); }
    ListServiceAt(const ListServiceAt&) = delete;
    ListServiceAt& operator=(const ListServiceAt&) = delete;
};

// A list reply as the service sends it, with these body lines.
inline std::string listReply(const std::vector<std::string>& bodyLines) {
    std::string body = "<html><body><pre>\n";
    for (const std::string& line : bodyLines) body += line + "\n";
    body += "</pre></body></html>\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The menus as the title sets them up (background, logo, pointer, English
// texts) over a scene of `width` x `height`; false when no window can be opened.
inline bool inListMenus(int width, int height, const std::function<void()>& body) {
    return trelm::test::withScene(width, height, [&] {
        game() = Game{};
        gui() = Gui{};
        Game& g = game();
        trelm::ChangeDir(trelm::test::gameDataDir());
        g.inipath = g.appdir = trelm::CurrentDir();
        loadGameLibraries();
        loadlanguage("");
        g.camera = trelm::CreateCamera();
        trelm::CameraRange(g.camera, 0.1f, 5000);
        trelm::ScaleEntity(g.camera, 2, 2, 2);
        g.frametimer = trelm::CreateTimer(200);
        initgui(0.05f);
        setguimousetexture("mouse.tga", 50);
        loadmenufont(50);
        createmenubackground();
        loadmenulogo();
        body();
        setmenuframehook(nullptr);
        freemenulogo();
        freegui();
        trelm::FreeTimer(g.frametimer);
    });
}

}  // namespace kamiro::test
