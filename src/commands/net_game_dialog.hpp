// The dialog that starts a network game: choose a connection, see the games
// on the local network (asked again every second), join one with a double
// click or create one by name. It draws itself with the 2D layer on a
// surface of its own; every message box goes through showDialog.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/net_session.hpp"
#include "commands/session_finder.hpp"
#include "platform/dialog_window.hpp"

namespace trelm {

class TextFont;

// The client area, from the dialog's 190 x 199 dialog units at the usual
// 6 x 13 pixel base units.
inline constexpr int kNetGameDialogWidth = 285;
inline constexpr int kNetGameDialogHeight = 323;
inline constexpr const char* kNetGameDialogTitle = "Start Multiplayer Game";

struct NetGameDialogOutcome {
    int result = 0;  // 0 cancelled or failed, 1 joined, 2 created
    std::unique_ptr<NetSession> session;
};

// The dialog's face, for a surface like `canvas`.
std::unique_ptr<TextFont> loadNetGameDialogFont(const Canvas& canvas);

// Runs the dialog on the surface until the user is done; sessions are asked
// for and hosted at `port`.
NetGameDialogOutcome runNetGameDialog(DialogSurface& surface, std::int32_t port);

class NetGameDialog {
public:
    enum class Control { None, Connection, Sessions, Name, Create, Cancel };
    static constexpr const char* kConnections[] = {"<no connection>", "Internet TCP/IP Connection"};

    NetGameDialog(std::int32_t port, const TextFont* font);

    void handle(const DialogEvent& event);
    // Takes in answers and asks again once a second; due on the clock.
    void update(std::chrono::steady_clock::time_point now);
    void draw(Canvas& canvas) const;

    bool finished() const { return finished_; }
    NetGameDialogOutcome takeOutcome() { return std::move(outcome_); }

    // What a test or a reader of the screen needs.
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
        bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    };
    static Rect rectOf(Control control);
    // Row `index` of the sessions list, and item `index` of the open connection list.
    static Rect sessionRow(int index);
    static Rect connectionItem(int index);
    int connection() const { return connection_; }
    std::vector<FoundSession> sessions() const;
    const std::string& name() const { return name_; }
    Control focus() const { return focus_; }
    bool enabled(Control control) const;

private:
    void choose(int connection);
    void reset();
    void list();
    void join(const FoundSession& session);
    void create();
    void finish(int result, std::unique_ptr<NetSession> session);
    void activate(Control control);
    void moveFocus(bool back);
    void edit(const DialogEvent& event);
    int caretAt(int x) const;

    std::int32_t port_;
    const TextFont* font_;
    int connection_ = 0;
    bool dropped_ = false;  // the connection list is open
    int droppedHot_ = 0;
    std::unique_ptr<SessionFinder> finder_;
    std::vector<FoundSession> previous_;  // the last full round
    std::vector<FoundSession> current_;   // this round so far
    std::chrono::steady_clock::time_point nextAsk_{};
    std::optional<FoundSession> selected_;
    std::string name_;
    std::size_t caret_ = 0;
    Control focus_ = Control::Connection;
    Control pressed_ = Control::None;
    bool finished_ = false;
    NetGameDialogOutcome outcome_;
};

}  // namespace trelm
