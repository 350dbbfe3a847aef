// trelm-run: links a module file against the runtime and runs it.
//
//   trelm-run [--debug] MODULE [ARGS...]   ARGS become the program's CommandLine
//   trelm-run --list-symbols               every registered name, one per line
//   trelm-run --help
// An unknown option ends it with the usage and exit code 2.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dialogs.hpp"
#include "startup/command_line.hpp"
#include "startup/console_debug_host.hpp"
#include "startup/host_runtime.hpp"
#include "startup/linker.hpp"

namespace {

const char* const kUsage =
    "usage: trelm-run [--debug] MODULE [ARGS...]   ARGS become the program's CommandLine\n"
    "       trelm-run --list-symbols\n"
    "       trelm-run --help\n";

// A refusal: why, then the usage, on stderr.
int refuse(const std::string& why) {
    std::fprintf(stderr, "trelm-run: %s\n%s", why.c_str(), kUsage);
    return 2;
}

bool readFile(const char* path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A link failure: a dialog without caption, or a line on stderr when debugging.
void tellFailure(const std::string& message, bool debug) {
    if (debug)
        std::fprintf(stderr, "%s\n", message.c_str());
    else
        trelm::showDialog({message, "", trelm::DialogIcon::None, false});
}

}  // namespace

int main(int argc, char** argv) {
    trelm::HostRuntime& host = *runtimeGetRuntime();
    host.attach(nullptr);

    auto leave = [&](int code) {
        host.detach();
        return code;
    };
    // Options come before the module; what follows it is the program's.
    int first = 1;
    bool debug = false, list = false;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        const std::string option = argv[first];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return leave(0);
        }
        if (option == "--debug") debug = true;
        else if (option == "--list-symbols") list = true;
        else return leave(refuse("there is no option " + option));
    }
    if (list) {
        if (debug || first < argc) return leave(refuse("--list-symbols goes alone"));
        while (const char* name = host.nextSymbolName()) std::printf("%s\n", name);
        return leave(0);
    }
    if (first >= argc) return leave(refuse("no module to run"));

    trelm::RuntimeNames names = trelm::collectRuntimeNames(host);
    std::vector<std::uint8_t> bytes;
    trelm::LinkResult linked;
    if (readFile(argv[first], bytes)) linked = trelm::linkModuleBytes(bytes, names);
    if (linked.status != trelm::LinkResult::Status::Linked) {
        tellFailure(linked.failureMessage(), debug);
        host.detach();
        return linked.exitCode();
    }

    std::string commandLine =
        trelm::joinArguments(std::span<const char* const>(argv + first + 1, argv + argc));
    trelm::ConsoleDebugHost console;
    host.runModule(linked.entry, commandLine.c_str(), debug ? &console : nullptr);
    host.detach();
    return 0;
}
