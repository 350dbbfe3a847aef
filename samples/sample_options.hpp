// The options both samples take: how many frames to run and where to save
// the last one.
//
//   --frames N     stop after N frames
//   --shot FILE    write the last frame as a BMP file
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "trelm/commands.hpp"

struct SampleOptions {
    int frames;
    std::string shot;
};

inline SampleOptions sampleOptions(int defaultFrames) {
    SampleOptions options{defaultFrames, {}};
    const std::string line = trelm::CommandLine();
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t end = line.find(' ', i);
        if (end == std::string::npos) end = line.size();
        if (end > i) words.push_back(line.substr(i, end - i));
        i = end;
    }
    for (std::size_t w = 0; w + 1 < words.size(); ++w) {
        if (words[w] == "--frames") options.frames = std::atoi(words[w + 1].c_str());
        if (words[w] == "--shot") options.shot = words[w + 1];
    }
    return options;
}
