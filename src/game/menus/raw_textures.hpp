// Textures filled from raw red-green-blue pixels, rows from the top. When the
// device rounds a size up, the picture is stretched over the whole texture.
#pragma once

#include <string>

namespace kamiro {

// From a file of w x h pixels, 3 bytes each. Pixels the file does not reach
// (all of them when it is missing) are black.
int loadtextureraw(const std::string& file, int w, int h, int flags);
// From the program's DATA at its current position: three integers a pixel.
int loadtexturebb(int w, int h, int flags);

}  // namespace kamiro
