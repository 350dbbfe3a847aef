// End to end: trelm-run links assembled modules and runs them; what a run
// prints and how it ends is checked from outside the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "commands/stream.hpp"
#include "language/runtime_string.hpp"
#include "platform/audio/pcm_source.hpp"
#include "platform/library_sonames.hpp"
#include "recording_host.hpp"
#include "startup/host_runtime.hpp"
#include "startup/linker.hpp"
#include "startup/run_context.hpp"

#include "media_files.hpp"
#include "picture_files.hpp"
#include "test_paths.hpp"

namespace {

// exitCode stays -1 when the process did not exit normally, for example when killed by a signal.
struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

// Whole file as text; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// mkstemp only reserves two unique file names; the descriptors are closed at once and the shell
// redirects into those names. env is pasted before the command, so it can be variable assignments
// or "cd dir &&". timeout 60 bounds a hung run, and stdin is /dev/null so nothing waits for input.
Outcome runTool(const std::string& args, const std::string& env = "") {
    char outPath[] = "/tmp/trelm-run-out-XXXXXX";
    char errPath[] = "/tmp/trelm-run-err-XXXXXX";
    close(mkstemp(outPath));
    close(mkstemp(errPath));
    std::string cmd = env + " timeout 60 " + trelm::test::runPath() + " " + args + " >" + outPath + " 2>" + errPath + " </dev/null";
    int status = std::system(cmd.c_str());
    Outcome o;
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = slurp(outPath);
    o.err = slurp(errPath);
    std::remove(outPath);
    std::remove(errPath);
    return o;
}

std::string module(const std::string& name) { return trelm::test::moduleDir() + "/" + name + ".tbm"; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// outHas must appear in stdout and outLacks must not; errHas and errLacks do the same for stderr.
struct Case {
    const char* name;
    std::string module;
    std::string args;
    int exitCode;
    std::vector<std::string> outHas, outLacks, errHas, errLacks;
};

// Lets GoogleTest print a Case by its name instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RunModule : public testing::TestWithParam<Case> {};

TEST_P(RunModule, PrintsAndEndsAsExpected) {
    const Case& c = GetParam();
    // An absolute path is passed as-is; any other value is a module name looked up in the module
    // directory.
    std::string moduleArg = c.module[0] == '/' ? c.module : module(c.module);
    Outcome o = runTool(c.args + " " + moduleArg);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    for (const auto& s : c.outHas) EXPECT_TRUE(contains(o.out, s)) << "stdout lacks " << s << ":\n" << o.out;
    for (const auto& s : c.outLacks) EXPECT_FALSE(contains(o.out, s)) << "stdout has " << s << ":\n" << o.out;
    for (const auto& s : c.errHas) EXPECT_TRUE(contains(o.err, s)) << "stderr lacks " << s << ":\n" << o.err;
    for (const auto& s : c.errLacks) EXPECT_FALSE(contains(o.err, s)) << "stderr has " << s << ":\n" << o.err;
}

// In --debug runs a normal end is printed on stderr with this "info: " prefix.
const std::string kEnded = "info: Program has ended";

// Every case passes --debug, and every run exits 0 even after an error, except no_file and
// not_a_module, which exit 255. divide_overflow must not mention a divide by zero, and bad_access
// must not say "Illegal". Test names come from Case.name.
INSTANTIATE_TEST_SUITE_P(
    Debug, RunModule,
    testing::Values(
        Case{"hello", "hello", "--debug", 0,
             {"Hello from a module\n", "3.14159\n", "millisecs ", "Infinity\n"}, {}, {kEnded}, {}},
        Case{"runtime_error", "runtime_error", "--debug", 0, {"before\n"}, {"after"}, {"error: Boom\n"}, {kEnded}},
        Case{"end", "end", "--debug", 0, {}, {"after End"}, {}, {kEnded}},
        Case{"divide_by_zero", "divide_by_zero", "--debug", 0, {}, {}, {"error: Integer divide by zero\n"}, {kEnded}},
        Case{"divide_overflow", "divide_overflow", "--debug", 0, {}, {"after"},
             {"error: Unknown runtime exception\n"}, {kEnded, "divide by zero"}},
        Case{"breakpoint", "breakpoint", "--debug", 0, {}, {"after"}, {"error: Unknown runtime exception\n"}, {kEnded}},
        Case{"stack_overflow", "stack_overflow", "--debug", 0, {}, {}, {"error: Stack overflow!\n"}, {kEnded}},
        Case{"bad_access", "bad_access", "--debug", 0, {}, {}, {"error: Memory access violation\n"}, {"Illegal"}},
        Case{"illegal", "illegal", "--debug", 0, {}, {}, {"error: Illegal instruction\n"}, {}},
        Case{"shadow", "shadow", "--debug", 0, {"the module's own CommandLine\n"}, {}, {kEnded}, {}},
        Case{"missing_symbol", "missing_symbol", "--debug", 0, {}, {}, {"Can't find symbol: _fnosuchcommand\n"}, {kEnded}},
        Case{"wrong_case", "wrong_case", "--debug", 0, {}, {}, {"Can't find symbol: _fMilliSecs\n"}, {}},
        Case{"no_file", "/nonexistent/module.tbm", "--debug", 255, {}, {}, {"Unable to run Trelm Basic module\n"}, {}},
        Case{"not_a_module", trelm::test::dataDir() + "/declarations.txt", "--debug", 255, {}, {},
             {"Unable to run Trelm Basic module\n"}, {}},
        Case{"command_line", "command_line", "--debug", 0,
             {"Active strings :0\n", "Active objects :0\n", "Unreleased objs:0\n", "timer done\n"},
             {}, {kEnded}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// On a machine without a sound device (forced here through OpenAL's driver
// choice) the run says so once, and the sound libraries say nothing.
TEST(RunModuleArgs, AudioOpensQuietly) {
    // These variables push OpenAL to ALSA with a config path that does not exist, so no device
    // opens; ALSA and OpenAL chatter must not reach stderr, and the no-sound notice may appear
    // once or not at all, never twice.
    Outcome o = runTool("--debug " + module("sound"), "ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH=/nonexistent");
    EXPECT_EQ(o.exitCode, 0);
    for (const char* library : {"ALSA", "AL lib"}) EXPECT_FALSE(contains(o.err, library)) << o.err;
    const std::string noSound = "No sound device could be opened: playing without sound.\n";
    const std::size_t first = o.err.find(noSound);
    EXPECT_TRUE(first == std::string::npos || o.err.find(noSound, first + 1) == std::string::npos) << o.err;
}

// Arguments go after the module; --debug must come first.
TEST(RunModuleArgs, ArgumentsBecomeTheCommandLine) {
    // Everything after the module path becomes the program's command line, joined back with
    // quoting.
    Outcome o = runTool("--debug " + module("command_line") + " -opt \"a b\" z");
    EXPECT_TRUE(contains(o.out, "-opt \"a b\" z\n")) << o.out;
}

// Without a debugging host only serious messages are shown, as a dialog (here
// routed to stderr), and link failures are dialogs too.
TEST(RunModuleArgs, WithoutDebugOnlySeriousMessagesAreShown) {
    // Without --debug stdout stays empty, the error is shown as "Error!: Boom", the end notice is
    // not shown, a quiet End shows nothing, and a missing symbol is still reported; every run
    // exits 0.
    Outcome error = runTool(module("runtime_error"));
    EXPECT_EQ(error.exitCode, 0);
    EXPECT_EQ(error.out, "");
    EXPECT_TRUE(contains(error.err, "Error!: Boom")) << error.err;
    EXPECT_FALSE(contains(error.err, "Program has ended"));

    Outcome ended = runTool(module("end"));
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_FALSE(contains(ended.err, "Error!")) << ended.err;

    Outcome missing = runTool(module("missing_symbol"));
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_TRUE(contains(missing.err, "Can't find symbol: _fnosuchcommand")) << missing.err;
}

// Options go before the module; a wrong one is refused with the usage.
TEST(RunModuleArgs, HelpAndWrongOptions) {
    const Outcome help = runTool("--help");
    EXPECT_EQ(help.exitCode, 0);
    // rfind(prefix, 0) == 0 tests that the text starts with the prefix.
    EXPECT_EQ(help.out.rfind("usage: trelm-run", 0), 0u) << help.out;
    struct Refusal {
        std::string args, reason;
    };
    // Each refusal exits 2 with empty stdout and stderr opening with "trelm-run: <reason>"
    // followed by the usage.
    for (const Refusal& r : {Refusal{"--sed " + module("end"), "there is no option --sed"},
                             Refusal{"", "no module to run"},
                             Refusal{"--debug", "no module to run"},
                             Refusal{"--list-symbols " + module("end"), "--list-symbols goes alone"}}) {
        const Outcome o = runTool(r.args);
        EXPECT_EQ(o.exitCode, 2) << r.args;
        EXPECT_EQ(o.err.rfind("trelm-run: " + r.reason + "\nusage: trelm-run", 0), 0u) << r.args << ": " << o.err;
        EXPECT_EQ(o.out, "") << r.args;
    }
}

// --list-symbols runs no module and prints one symbol per line; the list must be sorted and
// contain both a command and an internal entry.
TEST(RunModuleArgs, ListSymbolsPrintsTheWholeWalkInOrder) {
    Outcome o = runTool("--list-symbols");
    EXPECT_EQ(o.exitCode, 0);
    std::istringstream lines(o.out);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "%MilliSecs"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "_kxStrConst"), names.end());
}

}  // namespace

namespace {

// A compiled program's view of the language: a type list from DATA, handles
// and texts, Restore to a label, a file through the stream commands and an
// INI value through the import table, in a folder of its own.
TEST(RunModuleLanguage, TypesDataFilesAndImportsFromModuleCode) {
    // mkdtemp creates a private directory, and the "cd dir &&" prefix runs the tool inside it, so
    // the INI file the module writes lands there.
    char dir[] = "/tmp/trelm-language-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    Outcome o = runTool("--debug " + module("language"), std::string("cd ") + dir + " &&");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out,
              "1\n[10,\"ten\"]\n2\n[20,\"twenty\"]\n3\n[30,\"thirty\"]\n"
              "2.5\n"
              "a line\n65534\n"
              "42\n"
              "Active strings :0\nActive objects :0\nUnreleased objs:0\n")
        << o.err;
    EXPECT_TRUE(contains(o.err, "Program has ended")) << o.err;
    std::ifstream ini(std::string(dir) + "/language.ini");
    std::stringstream text;
    text << ini.rdbuf();
    // The written INI uses CRLF line ends and keeps the spaces around the value.
    EXPECT_EQ(text.str(), "[Scores]\r\nBest=  42  \r\n");
    std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace

namespace {

// A fault in module code ends the run with the same teardown as any other
// end: the string its global holds is released and its open file closed.
TEST(RunModuleTeardown, AFaultInModuleCodeStillTearsTheRunDown) {
    // Links and runs the module in this process, against the names the runtime offers, so
    // live-string and stream counters can be checked after the fault.
    std::ifstream in(module("fault_with_resources"), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    trelm::HostRuntime& host = *runtimeGetRuntime();
    trelm::LinkResult linked = trelm::linkModuleBytes(bytes, trelm::collectRuntimeNames(host));
    ASSERT_EQ(linked.status, trelm::LinkResult::Status::Linked);
    trelm::testing_support::RecordingHost recording;
    host.runModule(linked.entry, "", &recording);
    EXPECT_EQ(recording.errors(), std::vector<std::string>{"Memory access violation"});
    EXPECT_EQ(trelm::liveStringCount(), 0);
    EXPECT_EQ(trelm::liveStreamCount(), 0u);
    EXPECT_FALSE(trelm::runActive());
    std::remove("/tmp/trelm-fault-with-resources.dat");
}

}  // namespace

namespace {

// Counts non-overlapping matches: each search restarts after the whole match, so "aa" is found
// once in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Pictures, MIDI songs and movies open their libraries only when a program
// first needs them. One that cannot be loaded (here an empty file found first
// under its name) fails its own commands as an unreadable file would, and is
// said once; the run starts and ends as usual. The same files load when the
// libraries are there.
TEST(RunModuleLibraries, AMissingMediaLibraryFailsOnlyItsOwnCommands) {
    // Writes a 4x4 PNG, a MIDI song and a two-frame Y4M movie, plus a "hidden" folder that later
    // gets empty files under the media libraries' sonames.
    char dir[] = "/tmp/trelm-media-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string folder = dir, hidden = folder + "/hidden";
    trelm::test::writePng(folder + "/picture.png", 4, 4, [](int, int) { return 0xFF00FF00u; });
    std::ofstream(folder + "/song.mid", std::ios::binary) << trelm::test::midiSong();
    std::ofstream(folder + "/movie.y4m", std::ios::binary)
        << trelm::test::y4m(2, [](int, int, int) { return 0xFFFFFFu; });
    ASSERT_EQ(mkdir(hidden.c_str(), 0700), 0);
    // An empty avformat soname leaves movie support out: no hidden file, no message and no movie
    // handles expected.
    const bool movies = *trelm::kAvformatSoname != '\0';
    struct Library {
        std::string soname, said;
    };
    std::vector<Library> libraries = {{trelm::kFreeImageSoname, "Picture files cannot be read"},
                                      {trelm::kFluidSynthSoname, "MIDI songs cannot be played"}};
    if (movies) libraries.push_back({trelm::kAvformatSoname, "Movies and Windows Media sounds cannot be played"});
    for (const Library& l : libraries) std::ofstream(hidden + "/" + l.soname);

    const std::string run = "--debug " + module("media_files");
    const Outcome present = runTool(run, "cd " + folder + " &&");
    EXPECT_EQ(present.exitCode, 0) << present.err;
    std::istringstream handles(present.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(handles, line);) lines.push_back(line);
    // Six handles: 0-1 pictures, 2-3 MIDI songs (nonzero only with a sound font), 4-5 movies (only
    // when movies are built in).
    ASSERT_EQ(lines.size(), 6u) << present.out << present.err;
    const bool midi = !trelm::findSoundFont().empty();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool loads = i < 2 || (i < 4 && midi) || (i >= 4 && movies);
        EXPECT_EQ(lines[i] != "0", loads) << "handle " << i << ":\n" << present.out << present.err;
    }
    EXPECT_FALSE(contains(present.err, "could not be loaded")) << present.err;

    // LD_LIBRARY_PATH makes the loader find the empty files first, so every library fails to load;
    // all six handles are 0, each library is reported exactly once, and the run still ends
    // normally.
    const Outcome missing = runTool(run, "cd " + folder + " && LD_LIBRARY_PATH=" + hidden);
    EXPECT_EQ(missing.exitCode, 0) << missing.err;
    EXPECT_EQ(missing.out, "0\n0\n0\n0\n0\n0\n") << missing.err;
    for (const Library& l : libraries)
        EXPECT_EQ(occurrences(missing.err, l.said + ": " + l.soname + " could not be loaded.\n"), 1u) << missing.err;
    EXPECT_TRUE(contains(missing.err, kEnded)) << missing.err;
    std::filesystem::remove_all(folder);
}

}  // namespace
