/*
 * Loads a .x, .3ds or .t3d model. The file is read up to a size limit, parsed with the loader
 * matrix kept for its extension, and built under the parent. While it is built, the world's
 * texture folder is the model file's own folder. An unknown extension, a failed read or a failed
 * parse gives null.
 */
#include "engine3d/loaders/load_model.hpp"

#include <filesystem>

#include "core/text.hpp"
#include "engine3d/loaders/model_builder.hpp"
#include "engine3d/loaders/parsers.hpp"
#include "engine3d/object.hpp"
#include "engine3d/world.hpp"
#include "platform/paths.hpp"
#include "platform/whole_file.hpp"

namespace trelm::e3d {

namespace {

// The texture folder for the length of one load, cleared whatever happens.
class TextureFolder {
public:
    TextureFolder(World& w, std::string folder) : w_(w) { w_.textureDirectory = std::move(folder); }
    ~TextureFolder() { w_.textureDirectory.clear(); }
    TextureFolder(const TextureFolder&) = delete;
    TextureFolder& operator=(const TextureFolder&) = delete;

private:
    World& w_;
};

}  // namespace

Object* loadModelFile(const std::string& file, Entity* parent, int mode) {
    World& w = world();
    const std::string lower = asciiLower(file);
    const std::size_t dot = lower.rfind('.');
    if (dot == std::string::npos) return nullptr;
    const std::string ext = lower.substr(dot + 1);
    if (ext != "x" && ext != "3ds" && ext != "t3d") return nullptr;
    // try_emplace stores a default Mat3 the first time an extension is seen, so later loads of
    // that extension reuse the same entry; the t3d parser takes no matrix.
    const Mat3 matrix = w.loaderMatrices.try_emplace(ext, Mat3{}).first->second;

    const std::string path = resolvePath(file);
    std::string bytes;
    if (readWholeFile(path, model::kMaxFileBytes, bytes) != WholeFile::Read) return nullptr;
    std::optional<model::Description> d;
    if (ext == "t3d") d = model::parseT3d(bytes, mode);
    else if (ext == "3ds") d = model::parse3ds(bytes, matrix, mode);
    else d = model::parseX(bytes, matrix, mode);
    if (!d) return nullptr;

    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    // If the absolute path cannot be formed, the path is used as given.
    if (error) full = path;
    std::string folder = full.parent_path().string();
    // The folder always ends in '/' unless it is empty.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // The folder is set only while buildModel runs, and the destructor clears it whether the build
    // returns or throws.
    const TextureFolder during(w, std::move(folder));
    return &buildModel(*d, parent);
}

}  // namespace trelm::e3d
