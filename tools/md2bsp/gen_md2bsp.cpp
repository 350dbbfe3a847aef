// Writes the sample MD2 model and BSP level into the folder given: the seeds
// of the fuzz targets and assets to look at.
#include <fstream>
#include <iostream>
#include <string>

#include "md2bsp_writer.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: trelm-gen-md2bsp FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    write("sample.md2", trelm::md2bsp::writeMd2(trelm::md2bsp::sampleMd2(0)));
    write("rooms.bsp", trelm::md2bsp::writeBspRooms({}));
    trelm::md2bsp::BspRooms small;
    // Within the fuzzers' input size: one room, no lightmaps.
    small.rooms = 1;
    small.lightmaps = false;
    write("small.bsp", trelm::md2bsp::writeBspRooms(small));
    return 0;
}
