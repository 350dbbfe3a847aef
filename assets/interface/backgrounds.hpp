// The title screen's two backgrounds, titlebkg.dat and titlebkg2.dat.
#pragma once

#include "data_folder.hpp"

namespace assets {

void makeMenuBackgrounds(DataFolder& out);

}  // namespace assets
