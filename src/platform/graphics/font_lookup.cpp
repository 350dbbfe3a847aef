#include "platform/graphics/font_lookup.hpp"

#include <fontconfig/fontconfig.h>

#include <memory>

#include "core/text.hpp"

namespace trelm {

namespace {

// A configuration of our own, loaded on first use and released at exit, so
// that nothing of it outlives the process's other objects.
class Configuration {
public:
    Configuration() : config_(FcInitLoadConfigAndFonts()) {}
    ~Configuration() {
        if (config_) FcConfigDestroy(config_);
    }
    FcConfig* get() const { return config_; }

private:
    FcConfig* config_;
};

FcConfig* configuration() {
    static const Configuration instance;
    return instance.get();
}

std::string familyFor(std::string_view name) {
    // The system's own aliases send "courier" to whatever else is installed.
    if (equalsIgnoringCase(name, "courier") || equalsIgnoringCase(name, "courier new")) return "Liberation Mono";
    return std::string(name);
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

std::optional<FontFile> findFontFile(std::string_view name, bool bold, bool italic) {
    FcConfig* config = configuration();
    if (!config) return std::nullopt;
    Pattern pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    const std::string family = familyFor(name);
    if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Glyphs are rasterised at any height: bitmap-only faces never fit.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config, pattern.get(), &result));
    if (!match) return std::nullopt;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
    FontFile found{reinterpret_cast<const char*>(file), 0};
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index) != FcResultMatch) found.index = 0;
    return found;
}

}  // namespace trelm
