#pragma once

#include <string>

namespace assets {

class DataFolder;

// The power bar's animation runs over frames 0 to this: the shot's power.
inline constexpr int kPowerBarFrames = 100;

std::string powerBarModel();
void makePowerBar(DataFolder& out);

}  // namespace assets
