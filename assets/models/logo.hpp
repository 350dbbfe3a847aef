#pragma once

#include <cstdint>
#include <string>

namespace assets {

class DataFolder;

// The CRC-32 the game checks logo.t3d against.
inline constexpr std::uint32_t kLogoCrc = 441453850u;

// The logo's texture is not a file: the game reads it from its DATA.
inline constexpr int kLogoTextureSize = 64;

std::string logoFile();
void makeLogo(DataFolder& out);
// A C++ source defining kamiro::logoTextureData(), the DATA table of the
// logo's texture (declared in logo_texture_data.hpp beside it).
std::string logoTextureSource();

}  // namespace assets
