// The logo's 64 x 64 texture, kept in the program as DATA: red, green and
// blue for each pixel, rows from the top. The asset generator writes its
// definition (logo_texture_data.cpp in the build's generated sources).
#pragma once

#include "trelm/data.hpp"

namespace kamiro {

inline constexpr int kLogoTextureSize = 64;

const trelm::DataTable& logoTextureData();

}  // namespace kamiro
