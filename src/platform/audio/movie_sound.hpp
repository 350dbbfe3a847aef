// The sound of a playing movie: started with the movie's clock, stopped when
// the movie is closed. Silent when the movie has no sound or there is no
// sound device.
#pragma once

#include <cstdint>
#include <string>

namespace trelm {

class MovieSound {
public:
    // Starts the sound of the movie at `resolvedPath` now.
    explicit MovieSound(const std::string& resolvedPath);
    ~MovieSound();
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

private:
    std::int32_t channel_ = 0;
};

}  // namespace trelm
