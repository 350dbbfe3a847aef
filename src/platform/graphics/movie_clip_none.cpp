// A build without a video decoder: no movie opens.
#include "platform/graphics/movie_clip.hpp"

namespace trelm {

std::unique_ptr<MovieClip> MovieClip::open(const std::string&, const PixelFormat&) { return nullptr; }

}  // namespace trelm
