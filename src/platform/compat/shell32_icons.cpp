// Icons from files, for the window icon. A program that asks again for the
// same unchanged file gets the same handle, so icons asked for at every
// display change do not pile up (there is no call to destroy one).
// Argument types: shell32.hpp.
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <span>
#include <string>
#include <tuple>

#include "core/handles.hpp"
#include "platform/compat/shell32.hpp"
#include "platform/paths.hpp"
#include "platform/whole_file.hpp"

namespace trelm {

namespace {

constexpr std::uint64_t kMaxIconFileSize = 16u << 20;
constexpr std::uint32_t kCountIcons = 0xffffffffu;

struct Icons {
    std::mutex lock;
    HandleRegistry<IconImage> images;
    // resolved path, size, modification time, inode -> handle
    std::map<std::tuple<std::string, off_t, std::int64_t, ino_t>, std::int32_t> byFile;
};

Icons& icons() {
    static Icons instance;
    return instance;
}

}  // namespace

const IconImage* findIcon(std::uintptr_t handle) {
    if (handle == 0 || handle > 0x7fffffffu) return nullptr;
    std::lock_guard guard(icons().lock);
    return icons().images.find(static_cast<std::int32_t>(handle));
}

void freeAllIcons() {
    std::lock_guard guard(icons().lock);
    icons().images.clear();
    icons().byFile.clear();
}

extern "C" std::uintptr_t ExtractIconA(std::uintptr_t /*instance*/, const char* file, std::uint32_t index) {
    // An icon or bitmap file holds one icon.
    if (!file || (index != 0 && index != kCountIcons)) return 0;
    try {
        const std::string path = resolvePath(file);
        std::string bytes;
        struct stat st;
        if (readWholeFile(path, kMaxIconFileSize, bytes, &st) != WholeFile::Read) return 0;
        Icons& all = icons();
        std::lock_guard guard(all.lock);
        const auto key = std::make_tuple(path, st.st_size,
                                         std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
                                         st.st_ino);
        if (const auto known = all.byFile.find(key); known != all.byFile.end())
            return index == kCountIcons ? 1 : static_cast<std::uintptr_t>(known->second);
        std::optional<IconImage> image = decodeIconImage(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        if (!image) return 0;
        if (index == kCountIcons) return 1;
        const std::int32_t handle = all.images.add(std::make_unique<IconImage>(std::move(*image)));
        all.byFile.emplace(key, handle);
        return static_cast<std::uintptr_t>(handle);
    } catch (...) {
        return 0;  // nothing may unwind into the caller's frames
    }
}

}  // namespace trelm
