// trelm-assets FOLDER [SOURCE [ICONS]]: makes the game's whole data folder in
// FOLDER, with SOURCE also the C++ file of the data the game keeps in its
// program (the logo's texture as DATA), and with ICONS the desktop's icons.
#include <cstdio>
#include <fstream>

#include "models/logo.hpp"

#include "generators.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: trelm-assets FOLDER [SOURCE [ICONS]]\n");
        return 2;
    }
    assets::DataFolder out(argv[1]);
    // Each generator in the order of generators.hpp.
    assets::makeSettings(out);
    assets::makeTexts(out);
    assets::makeMarbleTextures(out);
    assets::makeEffectTextures(out);
    assets::makeInterfaceTextures(out);
    assets::makeFonts(out);
    assets::makeSounds(out);
    assets::makeMusic(out);
    assets::makeModels(out);
    if (argc == 4) {
        assets::DataFolder icons(argv[3]);
        assets::makeDesktopIcons(icons);
    }
    if (argc >= 3) {
        std::ofstream source(argv[2], std::ios::binary | std::ios::trunc);
        source << assets::logoTextureSource();
        if (!source) assets::fail(std::string("cannot write ") + argv[2]);
    }
    std::printf("trelm-assets: %zu files in %s\n", out.files().size(), argv[1]);
    return 0;
}
