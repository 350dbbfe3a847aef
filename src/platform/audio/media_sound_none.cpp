// Without FFmpeg only libsndfile reads sounds.
#include "platform/audio/pcm_source.hpp"

namespace trelm {

std::unique_ptr<PcmSource> openMediaSound(const std::string&, bool) { return nullptr; }
std::unique_ptr<PcmSource> openMovieSound(const std::string&) { return nullptr; }

}  // namespace trelm
