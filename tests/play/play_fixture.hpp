// The fixture the play tests share: a data folder of the game's own (English,
// no order contest, the tutorial on, unless a test sets otherwise), an X
// server, and the moves a person makes through the menus; every screen saved
// is checked for its layout.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "demo/demo_support.hpp"
#include "menu_layout.hpp"
#include "played_program.hpp"
#include "utf8.hpp"

namespace kamiro::test {

// A message of the language file: section [LangN], key n, as the report prints it.
inline std::string message(const std::filesystem::path& data, int language, int n) {
    std::ifstream in(data / "lang.ini", std::ios::binary);
    const std::string section = "[Lang" + std::to_string(language) + "]";
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') inside = line == section;
        else if (inside && line.rfind(std::to_string(n) + "=", 0) == 0) return toutf8(line.substr(line.find('=') + 1));
    }
    return {};
}

inline constexpr int kPortuguese = 1, kEnglish = 2;

// A UDP port nobody uses now: a hosted game's session goes there (the
// program takes it from TRELM_SESSION_PORT), clear of other tests' games.
inline int freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

class Play : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "Xvfb and xdotool are needed";
        if (display_.name().empty()) GTEST_SKIP() << "no X server could start";
        if (const int port = freeUdpPort()) ::setenv("TRELM_SESSION_PORT", std::to_string(port).c_str(), 1);
    }

    // English, no order contest (so nobody has to shoot before the match), the tutorial on.
    DemoFolder folder_{{{"Width", "800"}, {"Height", "600"}, {"Language", "2"}, {"GameStart", "0"}, {"Tutorial", "1"}}};
    PrivateDisplay display_;
    int shots_ = 0;

    std::string text(int language, int n) const { return message(folder_.data(), language, n); }
    std::string settings() const { return readText(folder_.data() / "mirk.ini"); }
    void set(const std::string& key, const std::string& value) const {
        const std::string ini = std::regex_replace(settings(), std::regex("(^|\n)" + key + "=[^\r\n]*"), "$1" + key + "=" + value);
        std::ofstream(folder_.data() / "mirk.ini", std::ios::binary) << ini;
    }

    // On `screen`, clicks the item labelled `label` (the nth such item).
    void clickOn(PlayedProgram& game, const std::string& screen, const std::string& label, std::size_t nth = 0) {
        ASSERT_TRUE(game.waitForScreen(screen)) << "expected " << screen << ", on " << game.screen().name << ":\n" << game.tail();
        const Item* item = game.screen().find(label, nth);
        ASSERT_NE(item, nullptr) << "no \"" << label << "\" on " << screen;
        ASSERT_TRUE(game.click(*item));
    }

    // From the match: Escape to the pause screen, Escape again back to the
    // title; both screens saved on the way.
    void leaveTheMatch(PlayedProgram& game) {
        ASSERT_TRUE(game.waitForScreen("match", 60000)) << game.tail();
        shoot(game);
        ASSERT_TRUE(game.key("Escape"));
        ASSERT_TRUE(game.waitForScreen("pause")) << game.tail();
        shoot(game);
        ASSERT_TRUE(game.key("Escape"));
        ASSERT_TRUE(game.waitForScreen("title", 60000)) << game.tail();
    }

    // F12 on the screen on show; the file appears in the shots folder. The
    // screen's layout is checked too.
    void shoot(PlayedProgram& game) {
        expectLaidOut(game);
        ASSERT_TRUE(game.key("F12"));
        const std::filesystem::path file = folder_.data() / "shots" / ("SHOT" + std::to_string(++shots_) + ".bmp");
        // A 24-bit picture of the whole window.
        const auto [width, height] = windowSize(game);
        const auto size = static_cast<std::uintmax_t>(width * height * 3);
        ASSERT_TRUE(game.waitFor([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) >= size; }, 10000))
            << file << " on " << game.screen().name;
        if (const char* keep = std::getenv("KAMIRO_PLAY_KEEP")) {
            std::filesystem::create_directories(keep);
            std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::replace(test.begin(), test.end(), '/', '-');
            const std::string name = test + "-" + std::to_string(shots_) + "-" + std::to_string(width) + "x" + std::to_string(height) +
                                     "-" + game.screen().name + ".bmp";
            std::filesystem::copy_file(file, std::filesystem::path(keep) / name, std::filesystem::copy_options::overwrite_existing);
        }
    }

    static std::pair<int, int> windowSize(const PlayedProgram& game) {
        int width = 0, height = 0;
        std::istringstream(game.last("graphics").substr(8)) >> width >> height;
        return {width, height};
    }

    // Nothing on the screen on show runs into anything else.
    static void expectLaidOut(const PlayedProgram& game) {
        const auto [width, height] = windowSize(game);
        std::string faults;
        for (const std::string& f : layoutFaults(game.screen(), width, height)) faults += "  " + f + "\n";
        EXPECT_TRUE(faults.empty()) << game.screen().name << " at " << width << "x" << height << ":\n" << faults;
    }

    // Waits until `holds()` has held for `ms` on end (at most 30 s in all).
    template <typename Holds>
    static bool steady(PlayedProgram& game, Holds holds, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            if (!game.waitFor(holds, 30000)) return false;
            if (!game.waitFor([&] { return !holds(); }, ms)) return true;
        }
        return false;
    }

    // Clicks the item a few pixels in from the left end of its letters (or picture).
    static bool clickNearItsLeft(PlayedProgram& game, const Item& item) {
        return game.click({"", item.left + 3, (item.top + item.bottom) / 2, ""});
    }

    // Clicks the item at its centre, or near its left end, and waits until
    // what `look` sees of the screen changes.
    static void clickAndSee(PlayedProgram& game, const Item item, bool nearItsLeft,
                            const std::function<std::string(const Screen&)>& look) {
        const std::string before = look(game.screen());
        ASSERT_TRUE(nearItsLeft ? clickNearItsLeft(game, item) : game.click(item));
        ASSERT_TRUE(game.waitFor([&] { return look(game.screen()) != before; }, 10000))
            << "a click " << (nearItsLeft ? "near the left of" : "on") << " \"" << item.label << "\" on " << game.screen().name
            << " left \"" << before << "\" as it was:\n" << game.tail(40);
        expectLaidOut(game);
    }
};

}  // namespace kamiro::test
