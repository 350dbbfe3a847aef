/*
 * Builds lens flares from an invisible pickable sphere as the sun, four textured template planes,
 * and four tinted copies parented to a pivot that maps screen pixels onto the camera. Each frame,
 * updatelensflares projects the sun and spreads the copies along the line from it to the screen
 * centre. It hides the copies when the sun is out of view or not visible from the camera. Flares
 * live in a handle registry; handle 0 means Game's lensf, and releasing that flare clears lensf.
 */
#include "lens_flare.hpp"

#include <map>
#include <string>

#include "game.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

struct Flares {
    int lastHandle = 0;
    std::map<int, tlensflare> list;
};

Flares& flares() {
    static Flares f;
    return f;
}

int resolve(int flare) { return flare ? flare : game().lensf; }

struct CopyLook {
    // An index into the templates; entry 0 of kCopies is unused.
    int flare;  // which template
    float scale, alpha;
    int order;
};

// Copies 1..4, placed from the sun towards the screen's centre.
constexpr std::array<CopyLook, 5> kCopies{{{0, 0, 0, 0}, {1, 25, 0.3f, -1}, {3, 5, 0.4f, -2}, {2, 4, 0.2f, -3},
                                           {4, 13, 0.1f, -4}}};
// Copy i sits at cx − dx/d: d = 1 puts it on the sun and d = 2 halfway to the centre. With the sun
// at x 100 on an 800-wide screen, dx = 300 and copy 4 lands at 250.
constexpr std::array<float, 5> kDivisors{0, 1, 1.25f, 1.5f, 2};

void hideCopies(tlensflare& lf) {
    for (int i = 1; i <= 4; ++i) trelm::HideEntity(lf.copies[i]);
    lf.visible = 0;
}

}  // namespace

int createflareplane(float x, float y, float z, float w, float h) {
    // After doubling, the plane spans x ± 2w and y ± 2h, so createflareplane(0, 0, 0, 2, 2) is 8
    // units square.
    w *= 2;
    h *= 2;
    const int mesh = trelm::CreateMesh();
    const int s = trelm::CreateSurface(mesh);
    trelm::AddVertex(s, x - w, y + h, z, 0, 0);
    trelm::AddVertex(s, x + w, y + h, z, 1, 0);
    trelm::AddVertex(s, x + w, y - h, z, 1, 1);
    trelm::AddVertex(s, x - w, y - h, z, 0, 1);
    trelm::AddTriangle(s, 0, 1, 2);
    trelm::AddTriangle(s, 0, 2, 3);
    trelm::EntityFX(mesh, 17);
    trelm::EntityBlend(mesh, 3);
    return mesh;
}

int setuplensflare(int camera, float x, float y, float z, float size, int width, int height) {
    tlensflare lf;
    lf.camera = camera;
    lf.width = width;
    lf.height = height;
    // A width of at least 1 keeps the divisions finite.
    const float w = static_cast<float>(width > 0 ? width : 1);
    lf.pivot = trelm::CreatePivot(camera);
    // With this position and a scale of 2/width, with y mirrored, the pivot's local x and y run in
    // pixels. Local (0, 0) maps to (−1, height/width) and local (width, height) maps to (1,
    // −height/width).
    trelm::PositionEntity(lf.pivot, -1, static_cast<float>(height) / w, 1);
    trelm::ScaleEntity(lf.pivot, 2 / w, -2 / w, 2 / w);
    for (int i = 1; i <= 4; ++i) {
        lf.textures[i] = trelm::LoadTexture("lens" + std::to_string(i) + ".jpg", 1);
        lf.flares[i] = createflareplane(0, 0, 0, 2, 2);
        if (lf.textures[i]) trelm::EntityTexture(lf.flares[i], lf.textures[i]);
        trelm::HideEntity(lf.flares[i]);
    }
    lf.sun = trelm::CreateSphere(2);
    trelm::ScaleEntity(lf.sun, size, size, size);
    // Made pickable, with radius size/2, so EntityVisible can test whether anything lies between
    // it and the camera; alpha 0 keeps it unseen.
    trelm::EntityPickMode(lf.sun, 1, 1);
    trelm::EntityRadius(lf.sun, size / 2);
    trelm::EntityAlpha(lf.sun, 0);
    trelm::PositionEntity(lf.sun, x, y, z, 1);
    for (int i = 1; i <= 4; ++i) {
        const CopyLook& look = kCopies[i];
        // The copies are children of the pivot, so they follow the camera and are freed along with
        // the pivot.
        lf.copies[i] = trelm::CopyEntity(lf.flares[look.flare], lf.pivot);
        trelm::ScaleEntity(lf.copies[i], look.scale, look.scale, look.scale);
        trelm::EntityAlpha(lf.copies[i], look.alpha);
        trelm::EntityOrder(lf.copies[i], look.order);
        trelm::HideEntity(lf.copies[i]);
    }
    const int handle = ++flares().lastHandle;
    flares().list.emplace(handle, lf);
    return handle;
}

void updatelensflares(int flare) {
    auto it = flares().list.find(resolve(flare));
    if (it == flares().list.end()) return;
    tlensflare& lf = it->second;
    // If either check fails, all four copies are hidden and visible is set to 0.
    if (!trelm::EntityInView(lf.sun, lf.camera) || !trelm::EntityVisible(lf.camera, lf.sun)) {
        hideCopies(lf);
        return;
    }
    trelm::CameraProject(lf.camera, trelm::EntityX(lf.sun, 1), trelm::EntityY(lf.sun, 1), trelm::EntityZ(lf.sun, 1));
    const float cx = static_cast<float>(lf.width) / 2, cy = static_cast<float>(lf.height) / 2;
    const float dx = cx - trelm::ProjectedX(), dy = cy - trelm::ProjectedY();
    for (int i = 1; i <= 4; ++i) {
        trelm::PositionEntity(lf.copies[i], cx - dx / kDivisors[i], cy - dy / kDivisors[i], 1);
        trelm::ShowEntity(lf.copies[i]);
    }
    lf.visible = 1;
}

void releaselensflare(int flare) {
    const int handle = resolve(flare);
    auto it = flares().list.find(handle);
    if (it == flares().list.end()) return;
    tlensflare& lf = it->second;
    trelm::FreeEntity(lf.pivot);  // the copies go with it
    for (int i = 1; i <= 4; ++i) {
        trelm::FreeEntity(lf.flares[i]);
        if (lf.textures[i]) trelm::FreeTexture(lf.textures[i]);
    }
    trelm::FreeEntity(lf.sun);
    flares().list.erase(it);
    if (game().lensf == handle) game().lensf = 0;
}

const tlensflare* findlensflare(int flare) {
    auto it = flares().list.find(resolve(flare));
    return it == flares().list.end() ? nullptr : &it->second;
}

}  // namespace kamiro
