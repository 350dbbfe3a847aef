/*
 * Routes a dialog request to one of three answers. An installed responder takes every request
 * first and its result is returned as is. Otherwise, when TRELM_DIALOGS is "stderr" or no real
 * display is present, the text goes to stderr as "caption: text" and counts as OK. Otherwise an
 * SDL message box shows it with OK, or OK and Cancel. The responder is the one piece of shared
 * state, guarded by a mutex. Text that is not valid UTF-8 is read as Windows-1252 and converted
 * first, because the message box expects UTF-8.
 */
#include "platform/dialogs.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/windows_1252.hpp"

namespace trelm {
namespace {

// Guards `responder`; it is held only to copy or replace the function, never while the function
// runs.
std::mutex responderMutex;
// Empty until setDialogResponder installs one; an empty function means real dialogs are shown.
std::function<bool(const DialogRequest&)> responder;

// True only when the variable is set and equals `value` exactly; an unset variable is false.
bool envIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

// Set and non-empty, so DISPLAY= with nothing after it counts as no display.
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// A null name is not headless. The comparison ignores case, so "Dummy" matches too.
bool isHeadlessDriver(const char* driver) {
    return driver && (SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "offscreen") == 0);
}

// A box on a display nobody looks at (Xvfb) never returns, so only a real
// windowing system gets one.
bool displayAvailable() {
    // Once SDL video is running, the driver actually chosen decides, whatever the environment
    // says.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return !isHeadlessDriver(SDL_GetCurrentVideoDriver());
    // Before video starts, a headless driver requested in SDL_VIDEODRIVER rules out a box even
    // when a display variable is set.
    if (isHeadlessDriver(std::getenv("SDL_VIDEODRIVER"))) return false;
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

// The line is built whole and written with one fwrite, then flushed, so it shows at once and in
// one piece.
void writeToStderr(const DialogRequest& request) {
    std::string line;
    // Without a caption the line is just the text, with no leading ": ".
    if (!request.caption.empty()) {
        line.append(request.caption);
        line.append(": ");
    }
    line.append(request.text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Maps the icon to SDL's box type; None gives 0, which is a box without a type flag.
Uint32 boxFlags(DialogIcon icon) {
    switch (icon) {
    case DialogIcon::Info: return SDL_MESSAGEBOX_INFORMATION;
    case DialogIcon::Warning: return SDL_MESSAGEBOX_WARNING;
    case DialogIcon::Error: return SDL_MESSAGEBOX_ERROR;
    case DialogIcon::None: break;
    }
    return 0;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    // Decodes one sequence to check it, not to use the code point. Lead bytes C0, C1 and F5 to FF
    // fall outside every range and are rejected. Example: C3 A9 gives n = 2 and cp = 3, then (3 <<
    // 6) | 0x29 = 0xE9, so the result is 2.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    std::size_t n;
    std::uint32_t cp;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) { n = 2; cp = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { n = 3; cp = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { n = 4; cp = b & 0x07; }
    else return 0;
    // A sequence cut off by the end of the string is invalid rather than read past the end.
    if (i + n > s.size()) return 0;
    // Each continuation byte must be 10xxxxxx; its low six bits extend the code point.
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong three- and four-byte forms and surrogate halves. For example, E0 80 80
    // decodes to 0, which is below 0x800, so it gives 0.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// An empty string is valid. One bad sequence anywhere makes the whole string invalid.
bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Writes only one to three bytes, enough for the values it is given here. Example: 0xE9 becomes
// 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

// Text already in valid UTF-8 is returned unchanged. Otherwise every byte, ASCII included, is
// mapped through windows1252ToUnicode and re-encoded. Text is never mixed, so a string cannot be
// read partly as UTF-8 and partly as Windows-1252.
std::string toDisplayText(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    // Reserves two bytes per input byte; output that needs more simply grows.
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        appendUtf8(out, windows1252ToUnicode(b));
    }
    return out;
}

// Uses the same two tests showDialog applies before it writes to stderr.
bool dialogsInteractive() { return !envIs("TRELM_DIALOGS", "stderr") && displayAvailable(); }

// Passing an empty function removes the responder, so real dialogs come back.
void setDialogResponder(std::function<bool(const DialogRequest&)> r) {
    std::lock_guard lock(responderMutex);
    responder = std::move(r);
}

// Returns true for OK and false for Cancel. Every path other than a Cancel from an OK/Cancel box
// returns true.
bool showDialog(const DialogRequest& request) {
    std::function<bool(const DialogRequest&)> answer;
    {
        std::lock_guard lock(responderMutex);
        // Copies the responder out, so it runs without the lock held and may itself call
        // setDialogResponder without blocking on the non-recursive mutex.
        answer = responder;
    }
    if (answer) return answer(request);

    // The same test as dialogsInteractive. A request written out is answered as OK, so a run
    // without a person never stops waiting.
    if (envIs("TRELM_DIALOGS", "stderr") || !displayAvailable()) {
        writeToStderr(request);
        return true;
    }

    // These strings must outlive SDL_ShowMessageBox, because `data` holds their c_str pointers.
    const std::string text = toDisplayText(request.text);
    const std::string caption = toDisplayText(request.caption);
    // The ids are what SDL writes into `hit`.
    enum : int { cancelId = 0, okId = 1 };
    // Return picks OK and Escape picks Cancel.
    SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, okId, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, cancelId, "Cancel"},
    };
    // With OK as the only button, Escape must also land on it.
    if (!request.okCancel) buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    SDL_MessageBoxData data{};
    data.flags = boxFlags(request.icon);
    data.window = nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    // Only the first entry, OK, is shown unless the request asks for OK and Cancel.
    data.numbuttons = request.okCancel ? 2 : 1;
    data.buttons = buttons;
    // Stays -1 when the box is closed without a button.
    int hit = -1;
    // If SDL cannot show the box, the request is written to stderr and counts as OK, as on a
    // machine without a display.
    if (SDL_ShowMessageBox(&data, &hit) < 0) {
        writeToStderr(request);
        return true;
    }
    // A box closed without a button counts as Cancel.
    return !request.okCancel || hit == okId;
}

}  // namespace trelm
