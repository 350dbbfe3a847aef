/*
 * Builds every font asset: the menus' atlas first, then the bitmap fonts.
 */
#include "fonts.hpp"
#include "generators.hpp"

namespace assets {

void makeFonts(DataFolder& out) {
    makeMenuFont(out);
    makeBitmapFonts(out);
}

}  // namespace assets
