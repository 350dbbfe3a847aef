#pragma once

namespace assets {

class DataFolder;

// scene1.bmp ...: a view of each scene for the level screen.
void makeScenePreviews(DataFolder& out);

}  // namespace assets
