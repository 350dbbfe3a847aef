// Without FFmpeg only libsndfile reads sounds.
#include "platform/audio/pcm_source.hpp"

namespace trelm {

std::unique_ptr<PcmSource> openMediaSound(const std::string&, bool) { return nullptr; }

}  // namespace trelm
