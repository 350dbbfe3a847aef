/*
 * Draws and drives the network-game dialog on a plain canvas, and runs it in a loop until the user
 * joins a game, hosts one or cancels. runNetGameDialog repeats update, draw, present and event
 * handling. update polls a SessionFinder and asks again each second, while handle turns mouse and
 * key events into focus, selection, name editing and the actions choose, join, create and finish.
 * Found sessions are kept as two rounds, previous and current, which sessions() merges: a game
 * shows as soon as it answers and disappears only after a whole round without answering. finish
 * stores the result and session, stops the finder and ends the loop.
 */
#include "commands/net_game_dialog.hpp"

#include <algorithm>

#include "platform/dialogs.hpp"
#include "platform/graphics/text_font.hpp"

namespace trelm {

namespace {

using Clock = std::chrono::steady_clock;
using Control = NetGameDialog::Control;
using Rect = NetGameDialog::Rect;

// The interval between enumeration requests. It is also how long a game that stops answering stays
// in the list.
constexpr auto kRefresh = std::chrono::seconds(1);
constexpr int kFontHeight = 13;
constexpr int kRowHeight = 16;
// The name box holds at most this many bytes; edit cuts longer typing.
constexpr std::size_t kMaxName = 255;

// The system's classic colours.
constexpr std::uint32_t kFace = 0xD4D0C8, kShadow = 0x808080, kDarkShadow = 0x404040, kHighlight = 0xFFFFFF,
                        kText = 0x000000, kWindow = 0xFFFFFF, kSelection = 0x0A246A, kSelectionText = 0xFFFFFF;

// Dialog units to pixels.
constexpr Rect du(int x, int y, int w, int h) { return {x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8}; }

constexpr Rect kConnectionLabel = du(10, 11, 170, 8);
constexpr Rect kSessionsLabel = du(10, 42, 170, 8);
constexpr Rect kNameLabel = du(10, 144, 170, 8);
// The closed combo box is one edit line tall; its 60 units hold the open list.
constexpr Rect kConnection = {du(10, 22, 170, 60).x, du(10, 22, 170, 60).y, du(10, 22, 170, 60).w, 21};
// This works out to 15, 86, 255, 133. The 129-pixel interior holds 8 full rows of 16 pixels.
constexpr Rect kSessions = du(10, 53, 170, 82);
constexpr Rect kName = du(10, 155, 170, 12);
constexpr Rect kCreate = du(10, 178, 67, 14);
constexpr Rect kCancel = du(135, 178, 45, 14);

void fill(Canvas& c, const Rect& r, std::uint32_t colour) {
    c.setColor(colour);
    c.rect(r.x, r.y, r.w, r.h, true);
}

void hline(Canvas& c, int x0, int x1, int y, std::uint32_t colour) {
    c.setColor(colour);
    c.line(x0, y, x1, y);
}

void vline(Canvas& c, int x, int y0, int y1, std::uint32_t colour) {
    c.setColor(colour);
    c.line(x, y0, x, y1);
}

// Two-pixel bevel: raised for buttons, sunken for fields.
void bevel(Canvas& c, const Rect& r, bool raised) {
    // Two rings are drawn, outer then inner. When raised, the top-left is light and the
    // bottom-right dark (white outside, dark shadow outside); when sunken, the colours are
    // swapped.
    const int x1 = r.x + r.w - 1, y1 = r.y + r.h - 1;
    const std::uint32_t outerLight = raised ? kHighlight : kShadow, outerDark = raised ? kDarkShadow : kHighlight;
    const std::uint32_t innerLight = raised ? kFace : kDarkShadow, innerDark = raised ? kShadow : kFace;
    hline(c, r.x, x1, r.y, outerLight);
    vline(c, r.x, r.y, y1, outerLight);
    hline(c, r.x, x1, y1, outerDark);
    vline(c, x1, r.y, y1, outerDark);
    hline(c, r.x + 1, x1 - 1, r.y + 1, innerLight);
    vline(c, r.x + 1, r.y + 1, y1 - 1, innerLight);
    hline(c, r.x + 1, x1 - 1, y1 - 1, innerDark);
    vline(c, x1 - 1, r.y + 1, y1 - 1, innerDark);
}

void dottedFrame(Canvas& c, const Rect& r, std::uint32_t colour = kText) {
    c.setColor(colour);
    // Plots every second pixel along each edge, which gives a dotted focus frame.
    for (int x = r.x; x < r.x + r.w; x += 2) {
        c.plot(x, r.y);
        c.plot(x, r.y + r.h - 1);
    }
    for (int y = r.y; y < r.y + r.h; y += 2) {
        c.plot(r.x, y);
        c.plot(r.x + r.w - 1, y);
    }
}

// Text clipped to `clip`; disabled text is etched as the system draws it.
void text(Canvas& c, const TextFont* font, const Rect& clip, int x, int y, std::string_view s, std::uint32_t colour,
          bool enabled = true) {
    if (!font) return;
    // The viewport is set to the clip and then reset to the full canvas, so callers never inherit
    // clipping. Without a font nothing is drawn.
    c.setViewport(clip.x, clip.y, clip.w, clip.h);
    if (!enabled) {
        c.setColor(kHighlight);
        // The etched look is a highlight copy one pixel down and right, with the text drawn over
        // it in the shadow colour.
        font->draw(c, x + 1, y + 1, s);
        colour = kShadow;
    }
    c.setColor(colour);
    font->draw(c, x, y, s);
    c.setViewport(0, 0, c.width(), c.height());
}

// Without a font every width is 0, so centring falls back to half the box and the caret stays at
// the left edge.
int textWidth(const TextFont* font, std::string_view s) { return font ? font->stringWidth(s) : 0; }

void label(Canvas& c, const TextFont* font, const Rect& r, std::string_view s) {
    text(c, font, r, r.x, r.y, s, kText);
}

}  // namespace

NetGameDialog::NetGameDialog(std::int32_t port, const TextFont* font) : port_(port), font_(font) {}

// None gives an empty rectangle, which contains no point.
Rect NetGameDialog::rectOf(Control control) {
    switch (control) {
    case Control::Connection: return kConnection;
    case Control::Sessions: return kSessions;
    case Control::Name: return kName;
    case Control::Create: return kCreate;
    case Control::Cancel: return kCancel;
    case Control::None: break;
    }
    return {};
}

// Rows are 16 pixels apart inside the list's 2-pixel bevel: row 2 starts at kSessions.y + 34. Rows
// below the list are still returned; drawing clips them.
Rect NetGameDialog::sessionRow(int index) {
    return {kSessions.x + 2, kSessions.y + 2 + index * kRowHeight, kSessions.w - 4, kRowHeight};
}

// The items of the open list start right under the closed box: item 0 at kConnection.y + 21 and
// item 1 at kConnection.y + 37.
Rect NetGameDialog::connectionItem(int index) {
    return {kConnection.x, kConnection.y + kConnection.h + index * kRowHeight, kConnection.w, kRowHeight};
}

// Connection 0 means none is chosen. Until another one is chosen, the list, the name box and
// Create stay disabled.
bool NetGameDialog::enabled(Control control) const {
    switch (control) {
    case Control::Sessions:
    case Control::Name:
    case Control::Create: return connection_ != 0;
    case Control::Connection:
    case Control::Cancel: return true;
    case Control::None: break;
    }
    return false;
}

std::vector<FoundSession> NetGameDialog::sessions() const {
    // Sessions seen this round show at once; ones gone stay until the round ends.
    std::vector<FoundSession> all = previous_;
    for (const FoundSession& s : current_)
        if (std::ranges::find(all, s) == all.end()) all.push_back(s);
    return all;
}

// Stops the finder and clears all state. If focus sat on a control that is now disabled, it moves
// to Connection so that Tab and Enter still act on something.
void NetGameDialog::reset() {
    finder_.reset();
    connection_ = 0;
    previous_.clear();
    current_.clear();
    selected_.reset();
    name_.clear();
    caret_ = 0;
    if (!enabled(focus_)) focus_ = Control::Connection;
}

void NetGameDialog::choose(int connection) {
    // Choosing the current connection again keeps the list and the selection. Any other choice
    // starts over, and 0 leaves the dialog with no finder.
    if (connection == connection_) return;
    reset();
    if (connection == 0) return;
    finder_ = SessionFinder::open(port_);
    if (!finder_) {
        showDialog({"Unable to open " + std::string(kConnections[connection]), "DirPlay Error"});
        return reset();
    }
    // connection_ is set only after the finder opens, so the list is never enabled without a
    // finder.
    connection_ = connection;
    list();
}

void NetGameDialog::list() {
    // Each round moves the gathered answers into previous_. A selection no longer among them is
    // dropped, so a game that has gone cannot be joined from a stale row.
    previous_ = current_;
    current_.clear();
    if (selected_ && std::ranges::find(previous_, *selected_) == previous_.end()) selected_.reset();
    // A failed ask resets to no connection before showing the error.
    if (!finder_->ask()) {
        reset();
        showDialog({"Unable to enumerate sessions", "DirPlay Error"});
        return;
    }
    nextAsk_ = Clock::now() + kRefresh;
}

void NetGameDialog::update(Clock::time_point now) {
    if (!finder_ || finished_) return;
    // current_ takes whatever the finder returns on every update. Once the second is up, list()
    // moves it to previous_ and asks again.
    current_ = finder_->gather();
    if (now >= nextAsk_) list();
}

void NetGameDialog::join(const FoundSession& session) {
    std::unique_ptr<NetSession> joined = NetSession::join(session.name, session.at);
    // After a failed join the dialog stays open with the same selection, so the user can try
    // again.
    if (!joined) {
        showDialog({"Unable to join game", "DirPlay Error"});
        return;
    }
    finish(1, std::move(joined));
}

void NetGameDialog::create() {
    // With an empty name, the dialog asks for one and puts focus on the name box instead of
    // hosting.
    if (name_.empty()) {
        showDialog({"Please enter a name for the new game", "DirectPlay Request", DialogIcon::Info});
        focus_ = Control::Name;
        return;
    }
    std::unique_ptr<NetSession> hosted = NetSession::host(name_, port_);
    if (!hosted) {
        showDialog({"Unable to create new game", "DirPlay Error"});
        return;
    }
    finish(2, std::move(hosted));
}

// The finder is released here, and finished_ stops update and handle from doing anything more. The
// caller collects outcome_ through takeOutcome.
void NetGameDialog::finish(int result, std::unique_ptr<NetSession> session) {
    finder_.reset();
    finished_ = true;
    outcome_ = {result, std::move(session)};
}

// Dispatches Enter and button clicks. Cancel always ends with 0; Create, or Enter in the name box,
// hosts; Sessions joins the selected game, if there is one; Connection does nothing.
void NetGameDialog::activate(Control control) {
    if (control == Control::Cancel) return finish(0, nullptr);
    if (control == Control::Create && enabled(control)) return create();
    if (control == Control::Sessions && selected_) return join(*selected_);
    if (control == Control::Name && enabled(control)) return create();
}

void NetGameDialog::moveFocus(bool back) {
    static constexpr Control order[] = {Control::Connection, Control::Sessions, Control::Name, Control::Create,
                                        Control::Cancel};
    constexpr int n = static_cast<int>(std::size(order));
    int at = static_cast<int>(std::ranges::find(order, focus_) - std::begin(order));
    // Moves 1 forward, or n - 1 (that is, one back), skipping disabled controls. With no
    // connection, Tab goes from Connection straight to Cancel. The loop ends because Connection
    // and Cancel are always enabled.
    do at = (at + (back ? n - 1 : 1)) % n;
    while (!enabled(order[at]));
    focus_ = order[at];
}

// Picks the last index whose prefix ends at or before x + 2. A click right of all the text gives
// name_.size().
int NetGameDialog::caretAt(int x) const {
    const int left = kName.x + 4;
    std::size_t best = 0;
    for (std::size_t i = 0; i <= name_.size(); ++i)
        if (left + textWidth(font_, std::string_view(name_).substr(0, i)) <= x + 2) best = i;
    return static_cast<int>(best);
}

void NetGameDialog::edit(const DialogEvent& e) {
    using K = DialogEvent::Key;
    if (e.kind == DialogEvent::Kind::Text) {
        // min keeps the subtraction from wrapping. With 250 bytes already typed, only the first 5
        // of 10 typed bytes go in.
        const std::size_t room = kMaxName - std::min(kMaxName, name_.size());
        const std::string typed = e.text.substr(0, room);
        name_.insert(caret_, typed);
        caret_ += typed.size();
        return;
    }
    switch (e.key) {
    // Adding a bool moves the caret by 0 or 1, so it never leaves 0..name_.size().
    case K::Left: caret_ -= caret_ > 0; break;
    case K::Right: caret_ += caret_ < name_.size(); break;
    case K::Home: caret_ = 0; break;
    case K::End: caret_ = name_.size(); break;
    case K::Backspace:
        if (caret_ > 0) name_.erase(--caret_, 1);
        break;
    case K::Delete:
        if (caret_ < name_.size()) name_.erase(caret_, 1);
        break;
    default: break;
    }
}

void NetGameDialog::handle(const DialogEvent& e) {
    using K = DialogEvent::Key;
    using Kind = DialogEvent::Kind;
    // Events after finish are ignored, so the outcome already recorded stands.
    if (finished_) return;
    switch (e.kind) {
    case Kind::Close: return finish(0, nullptr);
    case Kind::MouseMove:
        // While the list is open, hovering over item 0 or 1 makes it the highlighted item.
        if (dropped_)
            for (int i = 0; i < 2; ++i)
                if (connectionItem(i).contains(e.x, e.y)) droppedHot_ = i;
        return;
    case Kind::MouseDown: {
        // Any click closes the open list. A click on an item also chooses it; a click anywhere
        // else only closes the list.
        if (dropped_) {
            dropped_ = false;
            for (int i = 0; i < 2; ++i)
                if (connectionItem(i).contains(e.x, e.y)) choose(i);
            return;
        }
        if (kConnection.contains(e.x, e.y)) {
            focus_ = Control::Connection;
            dropped_ = true;
            droppedHot_ = connection_;
            return;
        }
        if (kSessions.contains(e.x, e.y) && enabled(Control::Sessions)) {
            focus_ = Control::Sessions;
            const std::vector<FoundSession> all = sessions();
            for (int i = 0; i < static_cast<int>(all.size()); ++i)
                if (sessionRow(i).contains(e.x, e.y)) {
                    selected_ = all[static_cast<std::size_t>(i)];
                    // A double click both selects the row and joins its game.
                    if (e.clicks >= 2) join(*selected_);
                }
            return;
        }
        if (kName.contains(e.x, e.y) && enabled(Control::Name)) {
            focus_ = Control::Name;
            caret_ = static_cast<std::size_t>(caretAt(e.x));
            return;
        }
        // A press only marks the button. The MouseUp case activates it only when the release lands
        // on the same button, so dragging off cancels the press.
        for (Control button : {Control::Create, Control::Cancel})
            if (rectOf(button).contains(e.x, e.y) && enabled(button)) {
                focus_ = pressed_ = button;
                return;
            }
        return;
    }
    case Kind::MouseUp: {
        const Control pressed = pressed_;
        pressed_ = Control::None;
        if (pressed != Control::None && rectOf(pressed).contains(e.x, e.y)) activate(pressed);
        return;
    }
    case Kind::Text:
        if (focus_ == Control::Name) edit(e);
        return;
    case Kind::Key:
        break;
    case Kind::None: return;
    }
    // While the list is open, Up highlights item 0 and Down item 1. Enter chooses the highlighted
    // item, and Enter, Escape or Tab close the list without doing anything else.
    if (dropped_) {
        if (e.key == K::Up || e.key == K::Down) droppedHot_ = e.key == K::Up ? 0 : 1;
        if (e.key == K::Enter) choose(droppedHot_);
        if (e.key == K::Enter || e.key == K::Escape || e.key == K::Tab) dropped_ = false;
        return;
    }
    switch (e.key) {
    case K::Escape: return finish(0, nullptr);
    case K::Tab: return moveFocus(e.shift);
    case K::Enter: return activate(focus_);
    default: break;
    }
    if (focus_ == Control::Connection && (e.key == K::Up || e.key == K::Down)) {
        // Up and Down on the closed box choose at once, which opens or drops the finder straight
        // away.
        choose(e.key == K::Up ? 0 : 1);
    } else if (focus_ == Control::Sessions && (e.key == K::Up || e.key == K::Down)) {
        const std::vector<FoundSession> all = sessions();
        if (all.empty()) return;
        auto at = selected_ ? std::ranges::find(all, *selected_) : all.end();
        int index = at == all.end() ? -1 : static_cast<int>(at - all.begin());
        // With no selection the index starts at -1, so Down gives 0 and Up clamps -2 to 0; both
        // select the first game.
        index = std::clamp(index + (e.key == K::Up ? -1 : 1), 0, static_cast<int>(all.size()) - 1);
        selected_ = all[static_cast<std::size_t>(index)];
    } else if (focus_ == Control::Name) {
        edit(e);
    }
}

void NetGameDialog::draw(Canvas& c) const {
    c.setOrigin(0, 0);
    c.setViewport(0, 0, c.width(), c.height());
    fill(c, {0, 0, c.width(), c.height()}, kFace);
    // Centres text in a 16-pixel row: a 13-pixel font gives (16 - 13) / 2 = 1.
    const int textY = (kRowHeight - (font_ ? font_->height() : kFontHeight)) / 2;

    label(c, font_, kConnectionLabel, "Connection");
    label(c, font_, kSessionsLabel, "Games in progress");
    label(c, font_, kNameLabel, "Name for new game");

    // The connection box: the chosen entry and the arrow button.
    bevel(c, kConnection, false);
    const Rect field{kConnection.x + 2, kConnection.y + 2, kConnection.w - 4, kConnection.h - 4};
    fill(c, field, kWindow);
    const Rect arrow{field.x + field.w - 16, field.y, 16, field.h};
    fill(c, arrow, kFace);
    bevel(c, arrow, !dropped_);
    c.setColor(kText);
    // Four lines, 7, 5, 3 and 1 pixels wide, form the downward arrow.
    for (int i = 0; i < 4; ++i) c.line(arrow.x + 4 + i, arrow.y + 7 + i, arrow.x + 10 - i, arrow.y + 7 + i);
    const Rect chosen{field.x + 1, field.y + 1, field.w - 18, field.h - 2};
    const bool connectionFocused = focus_ == Control::Connection && !dropped_;
    if (connectionFocused) fill(c, chosen, kSelection);
    text(c, font_, chosen, chosen.x + 2, chosen.y + (chosen.h - kFontHeight) / 2, kConnections[connection_],
         connectionFocused ? kSelectionText : kText);

    // The sessions list; grey and empty until a connection is chosen.
    const bool listing = enabled(Control::Sessions);
    bevel(c, kSessions, false);
    const Rect inner{kSessions.x + 2, kSessions.y + 2, kSessions.w - 4, kSessions.h - 4};
    fill(c, inner, listing ? kWindow : kFace);
    if (listing) {
        const std::vector<FoundSession> all = sessions();
        if (all.empty()) {
            const Rect row = sessionRow(0);
            text(c, font_, inner, row.x + 2, row.y + textY, "<no games found>", kText, false);
        }
        for (int i = 0; i < static_cast<int>(all.size()); ++i) {
            const Rect row = sessionRow(i);
            const bool chosenRow = selected_ && *selected_ == all[static_cast<std::size_t>(i)];
            if (chosenRow) {
                // The highlight is clipped to the list interior, so a row past the bottom does not
                // paint over the bevel.
                c.setViewport(inner.x, inner.y, inner.w, inner.h);
                fill(c, row, kSelection);
                c.setViewport(0, 0, c.width(), c.height());
            }
            text(c, font_, inner, row.x + 2, row.y + textY, all[static_cast<std::size_t>(i)].name,
                 chosenRow ? kSelectionText : kText);
            if (chosenRow && focus_ == Control::Sessions) dottedFrame(c, row, kSelectionText);
        }
    }

    // The name box, scrolled so that the caret shows.
    bevel(c, kName, false);
    const Rect edit{kName.x + 2, kName.y + 2, kName.w - 4, kName.h - 4};
    const bool naming = enabled(Control::Name);
    fill(c, edit, naming ? kWindow : kFace);
    const int caretX = textWidth(font_, std::string_view(name_).substr(0, caret_));
    // The text shifts left just enough to keep the caret in view. With the 251-pixel field and the
    // caret at 300 pixels, the shift is 300 - 245 = 55.
    const int scroll = std::max(0, caretX - (edit.w - 6));
    text(c, font_, edit, edit.x + 2 - scroll, edit.y + (edit.h - kFontHeight) / 2, name_, kText, naming);
    if (naming && focus_ == Control::Name) vline(c, edit.x + 2 - scroll + caretX, edit.y + 2, edit.y + edit.h - 3, kText);

    for (Control button : {Control::Create, Control::Cancel}) {
        const Rect r = rectOf(button);
        const bool down = pressed_ == button;
        const bool focused = focus_ == button;
        Rect face = r;
        if (focused) {  // the default button's black frame
            c.setColor(kText);
            c.rect(r.x, r.y, r.w, r.h, false);
            face = {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
        }
        fill(c, face, kFace);
        if (down) {
            // A pressed button gets a flat shadow frame instead of the bevel, and its caption
            // moves one pixel down and right.
            c.setColor(kShadow);
            c.rect(face.x, face.y, face.w, face.h, false);
        } else {
            bevel(c, face, true);
        }
        const std::string_view caption = button == Control::Create ? "Create new game" : "Cancel";
        const int shift = down ? 1 : 0;
        text(c, font_, face, face.x + (face.w - textWidth(font_, caption)) / 2 + shift,
             face.y + (face.h - kFontHeight) / 2 + shift, caption, kText, enabled(button));
        if (focused) dottedFrame(c, {face.x + 3, face.y + 3, face.w - 6, face.h - 6});
    }

    // The open connection list lies over everything else.
    if (dropped_) {
        // The open list is drawn last so that it covers the sessions list. It is two 16-pixel rows
        // tall plus a 2-pixel border.
        const Rect box{kConnection.x, kConnection.y + kConnection.h, kConnection.w, 2 * kRowHeight + 2};
        fill(c, box, kWindow);
        c.setColor(kText);
        c.rect(box.x, box.y, box.w, box.h, false);
        for (int i = 0; i < 2; ++i) {
            Rect item = connectionItem(i);
            item = {item.x + 1, item.y + 1, item.w - 2, item.h};
            if (i == droppedHot_) fill(c, item, kSelection);
            text(c, font_, item, item.x + 2, item.y + textY, kConnections[i], i == droppedHot_ ? kSelectionText : kText);
        }
    }
}

std::unique_ptr<TextFont> loadNetGameDialogFont(const Canvas& canvas) {
    // The dialog's layout was made for a narrow 8-point face; Arial's metrics
    // (a metric-compatible face where fonts are configured) fit its buttons.
    return TextFont::load("Arial", kFontHeight, 0, canvas.width(), canvas.format());
}

NetGameDialogOutcome runNetGameDialog(DialogSurface& surface, std::int32_t port) {
    Canvas& canvas = surface.canvas();
    const std::unique_ptr<TextFont> font = loadNetGameDialogFont(canvas);
    NetGameDialog dialog(port, font.get());
    // Each pass polls the finder, redraws and presents, then waits up to 50 ms. After the first
    // event, queued events are handled without waiting, so a burst is processed before the next
    // redraw.
    while (!dialog.finished()) {
        dialog.update(Clock::now());
        dialog.draw(canvas);
        surface.present();
        DialogEvent event;
        // Short waits keep the list fresh while nothing happens.
        if (surface.waitEvent(event, 50)) {
            dialog.handle(event);
            while (!dialog.finished() && surface.waitEvent(event, 0)) dialog.handle(event);
        }
    }
    return dialog.takeOutcome();
}

}  // namespace trelm
