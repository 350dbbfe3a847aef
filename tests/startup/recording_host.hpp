// A debug host that records what a run reports, for in-process run tests.
#pragma once

#include <string>
#include <vector>

#include "core/debug_host.hpp"

namespace trelm::testing_support {

// Test double for DebugHost that keeps every log line and message it receives and counts resume,
// suspend and statement calls; frame and system events are accepted and dropped, so tests can only
// assert on what is stored here.
class RecordingHost final : public DebugHost {
public:
    struct Message {
        std::string text;
        // Separates errors from notices: errors() keeps only messages with this flag set, so
        // "Program has ended" (sent not serious) never shows up there.
        bool serious;
    };
    std::vector<std::string> logs;
    std::vector<Message> messages;
    int suspended = 0, resumed = 0, statements = 0;

    void onResumed() override { ++resumed; }
    void onSuspended() override { ++suspended; }
    void onStatement(std::int32_t, std::int32_t) override { ++statements; }
    void onEnterFrame(std::int32_t, std::int32_t, std::int32_t) override {}
    void onLeaveFrame() override {}
    void onLog(const char* text) override { logs.emplace_back(text); }
    // Always answers 0 whatever the message; the text is copied into a std::string, so the
    // caller's buffer may be freed afterwards.
    int onMessage(const char* text, bool serious) override {
        messages.push_back({text, serious});
        return 0;
    }
    void onSystemEvent(std::int32_t) override {}

    // Texts of the serious messages only, in the order they arrived; an empty vector means the run
    // reported no error.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& m : messages)
            if (m.serious) out.push_back(m.text);
        return out;
    }
};

}  // namespace trelm::testing_support
