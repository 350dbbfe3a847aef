// Picture files into canvases, through FreeImage: the file type from the
// contents, else from the name; the picture converted to 32 bits, its alpha
// prepared by the canvas flags, and copied the right way up.
#pragma once

#include <memory>
#include <string>

namespace trelm {

class Canvas;
class GraphicsDisplay;

// Null when the file is missing, of no known type, or cannot be decoded, and
// when FreeImage cannot be loaded.
std::unique_ptr<Canvas> loadPicture(const std::string& file, int flags, const GraphicsDisplay& display);

}  // namespace trelm
