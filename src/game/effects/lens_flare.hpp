// A lens flare: four additive planes in front of the camera, strung along the
// line from the sun's place on the screen through the screen's centre, shown
// only while the sun is in view and nothing in the scene hides it.
#pragma once

#include <array>

namespace kamiro {

struct tlensflare {
    int camera = 0;
    int sun = 0;                     // an invisible sphere at the sun's place, for the sight test
    std::array<int, 5> flares{};     // 1..4: the hidden templates
    std::array<int, 5> copies{};     // 1..4: what is drawn, under the screen pivot
    int pivot = 0;                   // its x, y are screen pixels at depth 1
    int width = 0, height = 0;
    int visible = 0;
    std::array<int, 5> textures{};   // 1..4
};

// A quad of twice the given half-size, from (x - w, y + h) to (x + w, y - h) at depth z.
int createflareplane(float x, float y, float z, float w, float h);
// Returns the flare's handle; loads "lens1.jpg" .. "lens4.jpg" from the current folder.
int setuplensflare(int camera, float x, float y, float z, float size, int width, int height);
// 0 means the scene's flare, `lensf`.
void updatelensflares(int flare);
void releaselensflare(int flare);

// Null for an unknown handle.
const tlensflare* findlensflare(int flare);

}  // namespace kamiro
