/*
 * Answers machineProperty's named queries from the running system. The answers are the processor
 * vendor through cpuid (or the uname machine field), the kernel name and release, and the
 * executable's folder from /proc/self/exe. They also include the C library's folder, the temporary
 * folder, the X11 window id, the executable's load address, and numbers derived from the 3D
 * display state. Each value is computed afresh on every call, and an unknown name yields an empty
 * string. Folder results go through folderWithSlash, so they end in a single slash.
 */
#include "platform/system_properties.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <gnu/lib-names.h>
#include <link.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/graphics/graphics_library.hpp"
#include "platform/render/render_device.hpp"

#include <SDL.h>
// Last: it brings in the X11 headers and their macros.
#include <SDL_syswm.h>

namespace trelm {
namespace {

std::string cpuName() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 0 returns the 12-character vendor string spread over EBX, EDX and ECX, in that order.
    // The 13th byte stays zero to terminate it.
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        char vendor[13] = {};
        std::memcpy(vendor, &ebx, 4);
        std::memcpy(vendor + 4, &edx, 4);
        std::memcpy(vendor + 8, &ecx, 4);
        if (std::strcmp(vendor, "GenuineIntel") == 0) return "Intel";
        if (std::strcmp(vendor, "AuthenticAMD") == 0) return "AMD";
        // Any vendor other than the two recognized ones is returned as its raw string.
        return vendor;
    }
#endif
    utsname u{};
    // Without cpuid, or when leaf 0 fails, the machine field of uname stands in.
    return ::uname(&u) == 0 ? u.machine : "";
}

std::string osName() {
    utsname u{};
    if (::uname(&u) != 0) return {};
    return std::string(u.sysname) + " " + u.release;
}

// Keeps everything up to and including the last slash, so "/usr/bin/app" gives "/usr/bin/" and
// "/app" gives "/". A path with no slash gives "".
std::string folderOf(std::string path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    path.resize(slash + 1);
    return folderWithSlash(std::move(path));
}

std::string appDir() {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the returned count sets the string's length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return folderOf(std::string(buffer, static_cast<std::size_t>(n)));
}

// The executable's image base: where its first loaded segment lies.
std::string imageBase() {
    std::uintptr_t base = 0;
    // Returning 1 from the callback stops the walk after the first object. dlpi_addr is the load
    // bias, and adding the lowest PT_LOAD p_vaddr gives the address where that segment really
    // lies.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            std::uintptr_t lowest = UINTPTR_MAX;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
                    lowest = info->dlpi_phdr[i].p_vaddr;
            if (lowest != UINTPTR_MAX) *static_cast<std::uintptr_t*>(data) = info->dlpi_addr + lowest;
            return 1;  // the executable comes first
        },
        &base);
    // When no loadable segment was found, base stays 0 and the property is empty.
    return base ? std::to_string(base) : "";
}

// The folder of the system's C library, which is where its system libraries live.
std::string systemDir() {
    // RTLD_NOLOAD only finds a C library already in the process and loads nothing. The dlclose
    // below balances the reference this call adds.
    void* libc = ::dlopen(LIBC_SO, RTLD_LAZY | RTLD_NOLOAD);
    if (!libc) return {};
    std::string dir;
    Dl_info info{};
    // dladdr on one of its functions names the file the C library came from. realpath follows
    // links to where that file really lies, and the name as loaded is used if realpath fails.
    if (void* symbol = ::dlsym(libc, "getpid"); symbol && ::dladdr(symbol, &info) && info.dli_fname) {
        char resolved[PATH_MAX];
        dir = folderOf(::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname);
    }
    ::dlclose(libc);
    return dir;
}

std::string tempDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    return folderWithSlash(tmp && *tmp ? tmp : "/tmp");
}

// The 3D interfaces are the device here: three distinct non-zero numbers
// while one exists, nothing otherwise.
std::string deviceProperty(int which) {
    const GraphicsState& g = graphicsState();
    if (!g.display || !g.display->device()) return "";
    // For back handle h, the values of which 1 to 3 give 4h+1 to 4h+3, so h = 5 yields 21, 22 and
    // 23.
    return std::to_string(g.display->backHandle() * 4 + which);
}

std::string windowId(SDL_Window* window) {
    const std::uint32_t id = x11WindowId(window);
    return id ? std::to_string(id) : std::string();
}

}  // namespace

std::uint32_t x11WindowId(SDL_Window* window) {
    if (!window) return 0;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo reads info.version to know which layout of the structure to fill, so it
    // must be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    // X11 ids are 29-bit values.
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<std::uint32_t>(info.info.x11.window);
#endif
    // Another window system, or a build without the X11 driver, gives 0.
    return 0;
}

std::string folderWithSlash(std::string folder) {
    if (folder.empty()) return folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Trailing slashes are collapsed first, so "a//" becomes "a/" and "//" becomes "/". The root
    // alone gets no second slash.
    if (folder != "/") folder.push_back('/');
    return folder;
}

std::string machineProperty(std::string_view name, SDL_Window* window) {
    if (name == "cpu") return cpuName();
    if (name == "os") return osName();
    if (name == "appdir") return appDir();
    // The window is consulted only for this name.
    if (name == "apphwnd") return windowId(window);
    if (name == "apphinstance") return imageBase();
    if (name == "systemdir") return systemDir();
    if (name == "tempdir") return tempDir();
    if (name == "direct3d7") return deviceProperty(1);
    if (name == "direct3ddevice7") return deviceProperty(2);
    if (name == "directdraw7") return deviceProperty(3);
    // "windowsdir": there is no such folder here.
    return {};
}

}  // namespace trelm
