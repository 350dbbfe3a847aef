// The parts of makeFonts().
#pragma once

#include "data_folder.hpp"

namespace assets {

void makeMenuFont(DataFolder& out);     // menufont.png, the menus' character atlas
void makeBitmapFonts(DataFolder& out);  // txtGame, txtGame2, txtsmall (.bmp + .ftd)

}  // namespace assets
