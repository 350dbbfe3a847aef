// Text output as a program's screen of text draws it: 100 lines of 80
// characters per frame onto a 640 x 480 32-bit canvas in the default font, and
// the same with a proportional font over a coloured background.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/text_font.hpp"

namespace {

using namespace trelm;

constexpr int kLines = 100, kColumns = 80, kWidth = 640, kHeight = 480;

std::vector<std::string> screenOfText() {
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
        std::string line;
        for (int c = 0; c < kColumns; ++c) line += static_cast<char>(33 + (i * 7 + c) % 94);
        lines.push_back(line);
    }
    return lines;
}

void drawFrames(benchmark::State& state, const char* face, int height) {
    const PixelFormat format = PixelFormat::xrgb8888();
    const auto font = TextFont::load(face, height, 0, kWidth, format);
    if (!font) {
        // Marks the benchmark failed and skips the loop when the face cannot be loaded.
        state.SkipWithError("font not found");
        return;
    }
    Canvas canvas(kWidth, kHeight, format);
    canvas.setColor(0xFFFFFF);
    const std::vector<std::string> lines = screenOfText();
    const int rowsOnScreen = kHeight / font->height();
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) font->draw(canvas, 0, (i % rowsOnScreen) * font->height(), lines[i]);
        // Keeps the canvas writes from being optimised away.
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Always 100 times the frame rate, since each frame draws kLines lines.
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}

void BM_TextFrameCourier12(benchmark::State& state) { drawFrames(state, "courier", 12); }
void BM_TextFrameSans16(benchmark::State& state) { drawFrames(state, "Liberation Sans", 16); }

void BM_LoadFontCourier12(benchmark::State& state) {
    // Each iteration loads the font anew and discards it, so the time is that of one load.
    for (auto _ : state) benchmark::DoNotOptimize(TextFont::load("courier", 12, 0, kWidth, PixelFormat::xrgb8888()));
}

BENCHMARK(BM_TextFrameCourier12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextFrameSans16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFontCourier12)->Unit(benchmark::kMillisecond);

}  // namespace
