// Writers of small MD2 models and BSP levels for the tests, the fuzz seeds and
// the benchmarks. Everything is authored in the engine's axes and converted to
// the files' own on writing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace trelm::md2bsp {

using Point = std::array<float, 3>;

struct Md2Vertex {
    Point position;
    std::uint8_t normal = 0;
};

struct Md2Model {
    int skinWidth = 64, skinHeight = 64;
    std::vector<std::array<std::int16_t, 2>> coords;
    // Vertex indices, then coordinate indices; clockwise from the front.
    std::vector<std::array<std::uint16_t, 6>> triangles;
    std::vector<std::vector<Md2Vertex>> frames;
};

std::string writeMd2(const Md2Model& model);
// A square of side 2 facing -z whose width grows by 0.5 a frame (10 frames),
// with a normal index toward -z.
Md2Model sampleMd2(std::uint8_t normalTowardViewer);

struct BspRooms {
    int rooms = 2;          // along +z, each its own cluster
    int wallSplits = 1;     // each wall, floor and ceiling as n x n faces
    bool patch = true;      // a curved bump on the last room's floor
    bool skyCeiling = true; // the last room's ceiling is sky (not drawn)
    bool lightmaps = true;  // without them the file is small enough to seed a fuzzer
    bool visibility = true; // without it, as a level compiled without visibility
    float roomLength = 256, halfWidth = 128, height = 128;
};

// Rooms side by side, closed by walls; each cluster sees itself and its
// neighbours' clusters. Two lightmaps: a gradient (even rooms) and a checker.
std::string writeBspRooms(const BspRooms& rooms);

}  // namespace trelm::md2bsp
