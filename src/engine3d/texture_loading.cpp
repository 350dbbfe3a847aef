// Loading textures: filters, flag completion, the model's texture folder, the
// cache, then cube strips and animation frames cut from the picture.
#include <algorithm>

#include "core/text.hpp"
#include "engine3d/texture.hpp"
#include "engine3d/world.hpp"
#include "platform/graphics/canvas.hpp"
#include "platform/graphics/display.hpp"
#include "platform/graphics/picture_loader.hpp"

namespace trelm::e3d {

namespace {

constexpr int kTextureFlagsOfPicture = kCanvasColour | kCanvasAlpha | kCanvasMasked;

bool endsWithDds(const std::string& name) { return name.size() >= 4 && name.compare(name.size() - 4, 4, ".dds") == 0; }

// A texture canvas of the display (its size adapted by the display), filled
// by stretching a rectangle of the picture over it (copied as it is when the
// size stays).
std::int32_t textureCanvasFrom(GraphicsDisplay& display, Canvas& picture, int sx, int sy, int w, int h, int flags) {
    const std::int32_t handle = display.createCanvas(w, h, flags);
    Canvas* canvas = handle ? display.canvas(handle) : nullptr;
    if (!canvas) return 0;
    if (canvas->width() == w && canvas->height() == h) canvas->blit(0, 0, picture, sx, sy, w, h, true);
    else Canvas::stretchCopy(*canvas, 0, 0, canvas->width(), canvas->height(), picture, sx, sy, w, h);
    canvas->damage(canvas->bounds());
    return handle;
}

// Used to roll back a partial load, so that a failure leaves none of this load's canvases
// allocated.
void freeCanvases(GraphicsDisplay& display, const std::vector<std::int32_t>& handles) {
    for (std::int32_t h : handles) display.freeCanvas(h);
}

// The canvases of one file, or none.
std::vector<std::int32_t> loadFrames(GraphicsDisplay& display, const std::string& file, int flags, int width,
                                     int height, int first, int count) {
    std::vector<std::int32_t> handles;
    // Cutting frames needs all four values. Any zero or negative size or count, or a negative
    // first frame, makes the whole picture one texture.
    const bool framed = width > 0 && height > 0 && first >= 0 && count > 0;
    // The suffix test is case-sensitive, so the name is lower-cased first; "Sky.DDS" counts as
    // DDS.
    const bool dds = endsWithDds(asciiLower(file));
    // A plain DDS is loaded with the caller's full flags and handed to the display as it is,
    // without being copied onto a new canvas.
    if (dds && !framed && !(flags & kCanvasCubeMap)) {
        // Compressed textures keep their own format and levels.
        if (std::unique_ptr<Canvas> canvas = loadPicture(file, flags, display))
            handles.push_back(display.adoptCanvas(std::move(canvas)));
        return handles;
    }
    // Frames and cube faces are cut from the picture's pixels: a DDS file's
    // come decoded from its top level.
    std::unique_ptr<Canvas> picture =
        loadPicture(file, dds ? flags : (flags & kTextureFlagsOfPicture) | kCanvasSystemMemory, display);
    if (!picture) return handles;
    const int pw = picture->width(), ph = picture->height();
    if (flags & kCanvasCubeMap) {
        // A cube strip is six square faces side by side: a 1536x256 picture gives 256x256 faces.
        // Any other proportion loads nothing.
        if (pw != ph * 6) return handles;
        const std::int32_t handle = display.createCanvas(ph, ph, flags);
        Canvas* cube = handle ? display.canvas(handle) : nullptr;
        if (!cube) return handles;
        for (int face = 0; face < 6; ++face) {
            cube->selectCubeFace(face);
            // Face n is the ph-by-ph square that starts at x = n * ph in the strip.
            Canvas::stretchCopy(*cube, 0, 0, cube->width(), cube->height(), *picture, face * ph, 0, ph, ph);
        }
        // Leaves face 0 selected, not face 5, which was written last.
        cube->selectCubeFace(0);
        cube->damage(cube->bounds());
        handles.push_back(handle);
        return handles;
    }
    if (framed) {
        const int perRow = pw / width;
        const std::int64_t available = static_cast<std::int64_t>(perRow) * (ph / height);
        // Frames count left to right, then top to bottom. A 256x128 picture with 64x64 frames has
        // perRow 4 and 8 frames, so first 5 with count 3 is accepted and first 6 with count 3 is
        // refused. The 64-bit sums keep large values from wrapping, and perRow is 0 when the
        // picture is narrower than one frame.
        if (perRow <= 0 || available < std::int64_t{first} + count) return handles;
        for (int i = 0; i < count; ++i) {
            const int n = first + i;
            const std::int32_t h =
                textureCanvasFrom(display, *picture, (n % perRow) * width, (n / perRow) * height, width, height, flags);
            if (!h) {
                // All or nothing: one failed frame frees the frames already made and returns an
                // empty list.
                freeCanvases(display, handles);
                return {};
            }
            handles.push_back(h);
        }
        return handles;
    }
    // Without frames or a cube map, the whole picture becomes one canvas.
    if (const std::int32_t h = textureCanvasFrom(display, *picture, 0, 0, pw, ph, flags)) handles.push_back(h);
    return handles;
}

std::shared_ptr<TextureData> makeTexture(std::shared_ptr<FrameSet> frames, int flags) {
    auto t = std::make_shared<TextureData>();
    t->frames = std::move(frames);
    // completeFlags adds alpha to masked flags, so a masked texture has alpha but is not marked as
    // alpha-blended.
    t->alphaBlended = (flags & kCanvasAlpha) && !(flags & kCanvasMasked);
    return t;
}

// Loads through the cache; null when the file gives no frames.
std::shared_ptr<FrameSet> cachedFrames(World& w, const std::string& file, int flags, int width, int height, int first,
                                       int count) {
    // The key holds the lower-cased name, so names that differ only in case share one entry. It
    // also holds every cutting parameter, so different cuts of the same file are cached apart.
    FrameSetKey key{asciiLower(file), flags, width, height, first, count};
    auto it = w.textureCache.find(key);
    if (it != w.textureCache.end()) {
        // The cache holds weak pointers, so an entry lasts only while some texture still owns its
        // frames. An expired entry is erased and the file is loaded again.
        if (std::shared_ptr<FrameSet> hit = it->second.lock()) return hit;
        w.textureCache.erase(it);
    }
    if (!w.display()) return nullptr;
    std::vector<std::int32_t> handles = loadFrames(*w.display(), file, flags, width, height, first, count);
    // Failed loads are not cached, so a later call tries the file again.
    if (handles.empty()) return nullptr;
    auto frames = std::make_shared<FrameSet>(file, std::move(handles));
    w.textureCache[key] = frames;
    return frames;
}

int completeFlags(int flags) {
    // Masked implies colour and alpha, and every texture gets the texture flag.
    if (flags & kCanvasMasked) flags |= kCanvasColour | kCanvasAlpha;
    return flags | kCanvasTexture;
}

}  // namespace

std::shared_ptr<TextureData> loadTexture(const std::string& fileIn, int flags, int width, int height, int first,
                                         int count) {
    World& w = world();
    const std::string lower = asciiLower(fileIn);
    for (const TextureFilter& f : w.filters)
        if (lower.find(f.match) != std::string::npos) flags |= f.flags;
    flags = completeFlags(flags);
    std::string file = fileIn;
    if (file.size() >= 2 && file[0] == '.' && file[1] == '\\') file.erase(0, 2);
    std::shared_ptr<FrameSet> frames;
    // With a texture directory set, the bare lower-cased file name is tried there first.
    // "maps\Wall.BMP" tries textureDirectory + "wall.bmp", then falls back to the name as given.
    if (!w.textureDirectory.empty()) {
        std::string base = asciiLower(file);
        const std::size_t slash = base.find_last_of("\\/");
        if (slash != std::string::npos) base.erase(0, slash + 1);
        frames = cachedFrames(w, w.textureDirectory + base, flags, width, height, first, count);
    }
    if (!frames) frames = cachedFrames(w, file, flags, width, height, first, count);
    if (!frames || frames->count() == 0) return nullptr;
    return makeTexture(std::move(frames), flags);
}

std::shared_ptr<TextureData> createTexture(int width, int height, int flags, int count) {
    World& w = world();
    flags = completeFlags(flags);
    // No canvas is made when there is no display or when frameSetFits rejects the size and count.
    if (!w.display() || !frameSetFits(width, height, count)) return nullptr;
    std::vector<std::int32_t> handles;
    for (int i = 0; i < count; ++i) {
        const std::int32_t h = w.display()->createCanvas(width, height, flags);
        if (!h) {
            freeCanvases(*w.display(), handles);
            return nullptr;
        }
        handles.push_back(h);
    }
    // The frame set has no file name and never enters the cache, so each call makes new canvases.
    return makeTexture(std::make_shared<FrameSet>(std::string(), std::move(handles)), flags);
}

}  // namespace trelm::e3d
