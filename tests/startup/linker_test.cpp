/*
 * Checks the linker that patches a module's fix-up fields, and the module file format it reads.
 * Each link test starts from sample(), adds relative or absolute fix-ups that name module symbols
 * or names in kRuntime, calls linkModule and reads the patched fields back through fieldAt at the
 * returned base. Failures are checked by status, message and exit code. collectRuntimeNames is
 * driven by the symbol walk of ListedHost, and writeModuleFile and readModuleFile are checked for
 * round trips and for refusing malformed or truncated bytes.
 */
#include "startup/linker.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "startup/host_runtime.hpp"
#include "startup/module_file.hpp"

namespace trelm {
namespace {

// memcpy reads the four bytes at an offset that need not be aligned.
std::int32_t fieldAt(const LinkResult& r, std::uint32_t offset) {
    std::int32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(r.base) + offset, 4);
    return v;
}

void putField(ModuleFile& m, std::uint32_t offset, std::int32_t v) { std::memcpy(m.code.data() + offset, &v, 4); }

// 16 bytes of code: a relative field at 4 and an absolute field at 8.
ModuleFile sample() {
    ModuleFile m;
    m.code.assign(16, 0x90);
    putField(m, 4, -4);
    putField(m, 8, 100);
    // __MAIN at 0 is where the entry lands: the first test checks that entry equals base.
    m.symbols = {{"__MAIN", 0}, {"_fown", 12}};
    return m;
}

const RuntimeNames kRuntime = {{"_fcls", 0x10000}, {"_fmillisecs", 0x20000}, {"__kxStrLoad", 0x30000}};

TEST(Linker, PatchesRelativeAsDisplacementAndAbsoluteWithAddend) {
    ModuleFile m = sample();
    m.relative = {{"_fown", 4}};
    m.absolute = {{"_fmillisecs", 8}};
    LinkResult r = linkModule(m, kRuntime);
    ASSERT_EQ(r.status, LinkResult::Status::Linked);
    auto base = reinterpret_cast<std::uintptr_t>(r.base);
    EXPECT_LT(base + r.size, 0x80000000u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.entry), base);
    // From the end of the field at 4 (offset 8) to the symbol at 12.
    EXPECT_EQ(fieldAt(r, 4), 12 - 8);
    // The absolute field keeps its stored 100 and adds the runtime address: 100 + 0x20000.
    EXPECT_EQ(fieldAt(r, 8), 100 + 0x20000);
}

TEST(Linker, RelativeFixupToARuntimeName) {
    ModuleFile m = sample();
    m.relative = {{"__kxStrLoad", 4}};
    LinkResult r = linkModule(m, kRuntime);
    ASSERT_EQ(r.status, LinkResult::Status::Linked);
    auto site = reinterpret_cast<std::intptr_t>(r.base) + 4;
    // The displacement runs from the end of the field, base + 8, to the runtime address, so with a
    // base of 0x400000 it would be 0x30000 - 0x400008, a negative value.
    EXPECT_EQ(fieldAt(r, 4), static_cast<std::int32_t>(0x30000 - (site + 4)));
}

TEST(Linker, ModuleSymbolsWinOverRuntimeNames) {
    ModuleFile m = sample();
    // _fcls is also in kRuntime at 0x10000, but the module's own _fcls at 12 is used, so the field
    // is base + 12 plus the stored 100.
    m.symbols.push_back({"_fcls", 12});
    m.absolute = {{"_fcls", 8}};
    LinkResult r = linkModule(m, kRuntime);
    ASSERT_EQ(r.status, LinkResult::Status::Linked);
    EXPECT_EQ(static_cast<std::uintptr_t>(fieldAt(r, 8)), reinterpret_cast<std::uintptr_t>(r.base) + 12 + 100);
}

TEST(Linker, Failures) {
    struct Case {
        const char* what;
        ModuleFile module;
        LinkResult::Status status;
        const char* message;
        int exitCode;
    };
    ModuleFile wrongCase = sample();
    wrongCase.relative = {{"_fCls", 4}};
    ModuleFile missing = sample();
    missing.absolute = {{"_fnothere", 8}};
    ModuleFile outOfReach = sample();
    outOfReach.absolute = {{"_fhigh", 8}};
    ModuleFile relativeOutOfReach = sample();
    relativeOutOfReach.relative = {{"_ffar", 4}};
    ModuleFile siteOutside = sample();
    // A field at 13 covers bytes 13 to 16, and byte 16 is past the 16 bytes of code.
    siteOutside.relative = {{"_fown", 13}};
    ModuleFile symbolPastEnd = sample();
    symbolPastEnd.symbols.push_back({"_fend", 16});
    ModuleFile empty;

    const Case cases[] = {
        {"names are exact, lower case", wrongCase, LinkResult::Status::MissingSymbol, "Can't find symbol: _fCls", 0},
        {"unknown name", missing, LinkResult::Status::MissingSymbol, "Can't find symbol: _fnothere", 0},
        {"target beyond 32 bits", outOfReach, LinkResult::Status::Unloadable, "Unable to run Trelm Basic module", -1},
        {"relative target beyond 2 GiB", relativeOutOfReach, LinkResult::Status::Unloadable,
         "Unable to run Trelm Basic module", -1},
        {"fix-up field past the code", siteOutside, LinkResult::Status::Unloadable, "Unable to run Trelm Basic module", -1},
        {"symbol at the code size", symbolPastEnd, LinkResult::Status::Unloadable, "Unable to run Trelm Basic module", -1},
        {"no code", empty, LinkResult::Status::Unloadable, "Unable to run Trelm Basic module", -1},
    };
    RuntimeNames names = kRuntime;
    // _fhigh at 2^32 does not fit a 32-bit absolute field, and _ffar lies much more than 2 GiB
    // from any base below 0x80000000.
    names["_fhigh"] = std::uintptr_t{0x100000000};
    names["_ffar"] = std::uintptr_t{0x7f0000000000};
    for (const Case& c : cases) {
        LinkResult r = linkModule(c.module, names);
        EXPECT_EQ(r.status, c.status) << c.what;
        // A missing symbol gives exit code 0 and names the symbol; every other failure gives -1
        // and one shared message.
        EXPECT_EQ(r.failureMessage(), c.message) << c.what;
        EXPECT_EQ(r.exitCode(), c.exitCode) << c.what;
    }
}

// A host whose walk yields the given names in the given order, each valued by
// its position.
class ListedHost final : public HostRuntime {
public:
    explicit ListedHost(std::vector<const char*> names) : names_(std::move(names)) {}
    std::int32_t getVersion() override { return kRuntimeVersion; }
    // Hands out the names in list order, then nullptr to end the walk.
    const char* nextSymbolName() override { return next_ < names_.size() ? names_[next_++] : nullptr; }
    std::intptr_t lookupSymbol(const char* name) override {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (std::strcmp(names_[i], name) == 0) return static_cast<std::intptr_t>(0x1000 * (i + 1));
        return -1;
    }
    void attach(void*) override {}
    void detach() override {}
    void requestSuspend() override {}
    void requestResume() override {}
    void requestEnd() override {}
    void reportMemory(std::streambuf*) override {}
    void runModule(void (*)(), const char*, DebugHost*) override {}

private:
    std::vector<const char*> names_;
    std::size_t next_ = 0;
};

// "%Foo" and "Foo%x" are both "_ffoo" to a module: the later in the walk
// (byte order) is the one a module links to.
TEST(Linker, OfTwoNamesWithOneModuleNameTheLaterInByteOrderWins) {
    ListedHost host({"%Foo", "Foo%x", "_kxBar"});
    RuntimeNames names = collectRuntimeNames(host);
    // %Foo (0x1000) and Foo%x (0x2000) fold into _ffoo and the later value stays; _kxBar gains a
    // leading underscore, so two names remain.
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names.at("_ffoo"), 0x2000u);
    EXPECT_EQ(names.at("__kxBar"), 0x3000u);
}

TEST(Linker, SymbolAtLastByteIsAccepted) {
    ModuleFile m = sample();
    m.symbols.push_back({"_flast", 15});
    // The same bound holds on bytes read from a file: offset 15 is the last byte of the 16, while
    // 16 is past the end.
    auto bytes = writeModuleFile(m);
    EXPECT_EQ(linkModuleBytes(bytes, kRuntime).status, LinkResult::Status::Linked);
    m.symbols.back().offset = 16;
    bytes = writeModuleFile(m);
    EXPECT_EQ(linkModuleBytes(bytes, kRuntime).status, LinkResult::Status::Unloadable);
}

TEST(ModuleFile, RoundTrips) {
    ModuleFile m = sample();
    m.relative = {{"_fown", 4}};
    m.absolute = {{"_fcls", 8}, {"__MAIN", 0}};
    auto read = readModuleFile(writeModuleFile(m));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->code, m.code);
    ASSERT_EQ(read->symbols.size(), 2u);
    EXPECT_EQ(read->symbols[1].name, "_fown");
    EXPECT_EQ(read->symbols[1].offset, 12u);
    ASSERT_EQ(read->absolute.size(), 2u);
    EXPECT_EQ(read->absolute[0].symbol, "_fcls");
}

TEST(ModuleFile, RejectsMalformedFiles) {
    ModuleFile m = sample();
    m.relative = {{"_fown", 4}};
    const std::vector<std::uint8_t> good = writeModuleFile(m);
    ASSERT_TRUE(readModuleFile(good));

    auto with = [&](auto edit) {
        auto bytes = good;
        edit(bytes);
        return bytes;
    };
    auto setU32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    // The code size fills the first 4 bytes and the 16 bytes of code follow, so the symbol count
    // sits at offset 20.
    const std::size_t symbolCountAt = 4 + 16;
    // The fix-up tables case cuts right after the symbols: count 4, "__MAIN" with its NUL 7,
    // offset 4, "_fown" with its NUL 6, offset 4. The last case puts a field at 14, whose four
    // bytes run past the code.
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"empty file", {}},
        {"truncated code size", {1, 0}},
        {"code size beyond the data", with([&](auto& b) { setU32(b, 0, 1000); })},
        {"symbol count beyond the data", with([&](auto& b) { setU32(b, symbolCountAt, 0x7fffffff); })},
        {"truncated at every byte", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"name without its NUL", with([&](auto& b) { b.resize(symbolCountAt + 4 + 3); })},
        {"missing fix-up tables", std::vector<std::uint8_t>(good.begin(), good.begin() + symbolCountAt + 4 + 7 + 4 + 6 + 4)},
        {"fix-up field outside the code", with([&](auto& b) { setU32(b, b.size() - 8, 14); })},
    };
    for (const auto& [what, bytes] : cases) EXPECT_FALSE(readModuleFile(bytes)) << what;

    // Every truncation of a good file fails cleanly.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(readModuleFile(std::span(good.data(), n))) << n;
}

}  // namespace
}  // namespace trelm
