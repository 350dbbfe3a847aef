// Every part of the data folder, each made by its own file(s). main() runs
// them in this order; each writes only its own files.
#pragma once

#include "data_folder.hpp"

namespace assets {

void makeSettings(DataFolder& out);         // mirk.ini
void makeTexts(DataFolder& out);            // lang.ini
void makeMarbleTextures(DataFolder& out);   // tex001.jpg ...
void makeEffectTextures(DataFolder& out);   // spheremap, shadow, flares, lens, marks, flame
void makeInterfaceTextures(DataFolder& out);  // menu bars, frames, arrows, pointer, backgrounds, icon
void makeDesktopIcons(DataFolder& out);       // the desktop's icons, in the hicolor theme's layout
void makeFonts(DataFolder& out);            // menufont.png, txtGame, txtGame2, txtsmall
void makeSounds(DataFolder& out);           // sounds/
void makeMusic(DataFolder& out);            // music/
void makeModels(DataFolder& out);           // scenes, floors, sky boxes, textures they name, previews, logo, power bar

}  // namespace assets
