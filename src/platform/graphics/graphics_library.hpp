// The 2D graphics command library: the display, the drawing context the
// commands share (current buffer, colours, console cursor), the driver and
// mode lists. One display always exists while the library does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/command_library.hpp"
#include "core/handles.hpp"
#include "platform/graphics/display.hpp"
#include "platform/graphics/images.hpp"

namespace trelm {

class Registrar;

struct GfxMode {
    int width, height, depth;
    bool threeD;
};

struct GraphicsState {
    std::unique_ptr<GraphicsDisplay> display;
    std::int32_t buffer = 0;  // the current buffer's handle
    std::uint32_t color = 0xFFFFFFFF;
    std::uint32_t clsColor = 0;
    Point cursor;               // the text console's
    std::int32_t font = 0;      // the current font; 0 is the display's default
    std::int32_t inputCanvas = 0;  // the console's line-input background, made on first Input
    int driver = 0;             // selected driver, from 0
    bool driversEnumerated = false;
    std::vector<GfxMode> modes;  // the mode cache
    HandleRegistry<ImageObject> images;
    bool autoMidHandle = false;
    bool transformFilter = true;
};

GraphicsState& graphicsState();
// The open display; raises "Graphics not initialised" outside a run.
GraphicsDisplay& display();
Canvas& currentBuffer();
// 0 is the current buffer; anything the display does not own raises "Buffer does not exist".
Canvas& bufferFor(std::int32_t handle);
// SetBuffer: the buffer becomes current with origin (0, 0), the whole canvas
// as viewport, and the context's colours; the console cursor goes home.
void selectBuffer(std::int32_t handle);

// Parts of the library in their own files.
void linkDisplayCommands(Registrar& r);
void linkDrawingCommands(Registrar& r);
void linkImageCommands(Registrar& r);
void linkMovieCommands(Registrar& r);  // linked with the image commands
void linkTextCommands(Registrar& r);

// The current font (the default font when none was set); null when no font
// can be made at all.
TextFont* currentFont();

// Frees every image (a display change); the current buffer moves to the
// front buffer first when it is one of their frames.
void freeAllImages();

extern const CommandLibrary graphicsLibrary;

}  // namespace trelm
