/*
 * Supplies one process-wide debug host whose only effect is an error box for serious messages.
 * Every other callback does nothing.
 */
#include "startup/default_debug_host.hpp"

#include "platform/dialogs.hpp"

namespace trelm {

namespace {

class DefaultDebugHost final : public DebugHost {
public:
    void onResumed() override {}
    void onSuspended() override {}
    void onStatement(std::int32_t, std::int32_t) override {}
    void onEnterFrame(std::int32_t, std::int32_t, std::int32_t) override {}
    void onLeaveFrame() override {}
    void onLog(const char*) override {}
    int onMessage(const char* text, bool serious) override {
        if (serious) showDialog({text, "Error!", DialogIcon::Error, false});
        return 0;
    }
    void onSystemEvent(std::int32_t) override {}
};

}  // namespace

// A function-local static, built on the first call and shared by every caller.
DebugHost& defaultDebugHost() {
    static DefaultDebugHost host;
    return host;
}

}  // namespace trelm
