/*
 * Exposes the runtime to a host through the C entry point runtimeGetRuntime. The host enumerates
 * symbol names with nextSymbolName, resolves each with lookupSymbol, and starts a program through
 * runModule. Suspend, resume and end requests are only posted, for the run to pick up.
 */
#include "startup/host_runtime.hpp"

#include "startup/libraries.hpp"
#include "startup/run.hpp"
#include "startup/run_requests.hpp"
#include "core/symbol_table.hpp"

namespace trelm {

namespace {

class Runtime final : public HostRuntime {
public:
    std::int32_t getVersion() override { return kRuntimeVersion; }

    // The table is filled on the first call from the registrations of every library. After detach
    // clears it, the next call fills it again.
    const char* nextSymbolName() override {
        if (table_.empty()) {
            Registrar registrar;
            linkAllLibraries(registrar);
            table_.fill(registrar.registrations());
        }
        return table_.next();
    }

    // A null name gives -1 without a lookup.
    std::intptr_t lookupSymbol(const char* name) override { return name ? table_.lookup(name) : -1; }

    // The instance handle has no use on this platform.
    void attach(void*) override {}
    void detach() override { table_.clear(); }

    void requestSuspend() override { postRunRequest(RunRequest::Suspend); }
    void requestResume() override { postRunRequest(RunRequest::Resume); }
    void requestEnd() override { postRunRequest(RunRequest::End); }

    // There is no memory report: nothing is written.
    void reportMemory(std::streambuf*) override {}

    void runModule(void (*entry)(), const char* commandLine, DebugHost* host) override {
        trelm::runModule(entry, commandLine, host);
    }

private:
    SymbolTable table_;
};

}  // namespace

}  // namespace trelm

extern "C" trelm::HostRuntime* runtimeGetRuntime() {
    static trelm::Runtime* runtime = new trelm::Runtime();  // never destroyed: hosts may call late
    return runtime;
}
