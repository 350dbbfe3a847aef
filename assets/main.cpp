// trelm-assets FOLDER: makes the game's whole data folder there.
#include <cstdio>

#include "generators.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: trelm-assets FOLDER\n");
        return 2;
    }
    assets::DataFolder out(argv[1]);
    // Each generator in the order of generators.hpp.
    std::printf("trelm-assets: %zu files in %s\n", out.files().size(), argv[1]);
    return 0;
}
