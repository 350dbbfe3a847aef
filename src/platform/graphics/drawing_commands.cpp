// The 2D drawing commands: they draw on the current buffer (or the buffer
// named, 0 meaning the current one) with the context's colours.
#include <cstdint>
#include <string>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "platform/graphics/bmp_writer.hpp"
#include "platform/graphics/graphics_library.hpp"

namespace trelm {

namespace {

// Red lands in bits 16-23, green in 8-15 and blue in 0-7, so (255, 128, 0) packs to 0xFF8000.
std::uint32_t rgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
    // Neither masked nor clamped, as the values always were.
    return (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8) |
           static_cast<std::uint32_t>(blue);
}

}  // namespace

extern "C" {

// The string goes through takeString before the buffer is looked up; the command returns 1 when
// saveBmp succeeds and 0 otherwise.
std::int32_t cmd_SaveBuffer(std::int32_t buffer, RuntimeString* bmpfile) {
    const std::string file = takeString(bmpfile);
    return saveBmp(bufferFor(buffer), file) ? 1 : 0;
}

// Its registration gives buffer no default, unlike LockBuffer and UnlockBuffer, so a script must
// pass one.
void cmd_BufferDirty(std::int32_t buffer) { bufferFor(buffer).makeBackup(); }
void cmd_LockBuffer(std::int32_t buffer) { bufferFor(buffer).lock(); }
void cmd_UnlockBuffer(std::int32_t buffer) { bufferFor(buffer).unlock(); }

// The 32-bit pixel is reinterpreted as signed, so a pixel whose top byte is 0xFF reaches the
// script as a negative number.
std::int32_t cmd_ReadPixel(std::int32_t x, std::int32_t y, std::int32_t buffer) {
    return static_cast<std::int32_t>(bufferFor(buffer).getPixel(x, y));
}

// The signed argument is reinterpreted bit for bit, so -1 writes 0xFFFFFFFF.
void cmd_WritePixel(std::int32_t x, std::int32_t y, std::int32_t argb, std::int32_t buffer) {
    bufferFor(buffer).setPixel(x, y, static_cast<std::uint32_t>(argb));
}

// Same conversion as ReadPixel, through the canvas's fast accessor.
std::int32_t cmd_ReadPixelFast(std::int32_t x, std::int32_t y, std::int32_t buffer) {
    return static_cast<std::int32_t>(bufferFor(buffer).getPixelFast(x, y));
}

// Same conversion as WritePixel, through the canvas's fast setter.
void cmd_WritePixelFast(std::int32_t x, std::int32_t y, std::int32_t argb, std::int32_t buffer) {
    bufferFor(buffer).setPixelFast(x, y, static_cast<std::uint32_t>(argb));
}

// Both buffers are resolved first, and they may be the same buffer; in the registration only
// dest_buffer defaults to 0.
void cmd_CopyPixel(std::int32_t src_x, std::int32_t src_y, std::int32_t src_buffer, std::int32_t dest_x,
                   std::int32_t dest_y, std::int32_t dest_buffer) {
    Canvas::copyPixel(bufferFor(src_buffer), src_x, src_y, bufferFor(dest_buffer), dest_x, dest_y);
}

void cmd_CopyPixelFast(std::int32_t src_x, std::int32_t src_y, std::int32_t src_buffer, std::int32_t dest_x,
                       std::int32_t dest_y, std::int32_t dest_buffer) {
    Canvas::copyPixelFast(bufferFor(src_buffer), src_x, src_y, bufferFor(dest_buffer), dest_x, dest_y);
}

// Origin and Viewport take no buffer argument and always act on the current buffer.
void cmd_Origin(std::int32_t x, std::int32_t y) { currentBuffer().setOrigin(x, y); }

void cmd_Viewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    currentBuffer().setViewport(x, y, width, height);
}

// The colour is stored in the shared graphics state first and the same value is then given to the
// current buffer, so the two agree afterwards.
void cmd_Color(std::int32_t red, std::int32_t green, std::int32_t blue) {
    graphicsState().color = rgb(red, green, blue);
    currentBuffer().setColor(graphicsState().color);
}

// Same two steps as Color, for the clear colour.
void cmd_ClsColor(std::int32_t red, std::int32_t green, std::int32_t blue) {
    graphicsState().clsColor = rgb(red, green, blue);
    currentBuffer().setClsColor(graphicsState().clsColor);
}

// The whole 32-bit pixel read from the current buffer, top byte included, becomes the drawing
// colour in both the state and the buffer.
void cmd_GetColor(std::int32_t x, std::int32_t y) {
    Canvas& c = currentBuffer();
    graphicsState().color = c.getPixel(x, y);
    c.setColor(graphicsState().color);
}

// These read back the current buffer's colour, not the graphics state; for 0xFF8000 they give red
// 255, green 128 and blue 0.
std::int32_t cmd_ColorRed() { return static_cast<std::int32_t>((currentBuffer().color() >> 16) & 0xFF); }
std::int32_t cmd_ColorGreen() { return static_cast<std::int32_t>((currentBuffer().color() >> 8) & 0xFF); }
std::int32_t cmd_ColorBlue() { return static_cast<std::int32_t>(currentBuffer().color() & 0xFF); }

void cmd_Cls() { currentBuffer().cls(); }
void cmd_Plot(std::int32_t x, std::int32_t y) { currentBuffer().plot(x, y); }
void cmd_Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) { currentBuffer().line(x1, y1, x2, y2); }

// Any nonzero solid draws filled; the registration makes 1 the default.
void cmd_Rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t solid) {
    currentBuffer().rect(x, y, width, height, solid != 0);
}

void cmd_Oval(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t solid) {
    currentBuffer().oval(x, y, width, height, solid != 0);
}

// The source is named before the destination in the arguments, but blit is called on the
// destination with the source rectangle; the trailing true is always passed.
void cmd_CopyRect(std::int32_t source_x, std::int32_t source_y, std::int32_t width, std::int32_t height,
                  std::int32_t dest_x, std::int32_t dest_y, std::int32_t src_buffer, std::int32_t dest_buffer) {
    Canvas& source = bufferFor(src_buffer);
    bufferFor(dest_buffer).blit(dest_x, dest_y, source, source_x, source_y, width, height, true);
}

}  // extern "C"

// In these signatures a leading % goes with the commands that return an integer, %name and $name
// declare integer and string parameters, and =N gives a parameter its default.
void linkDrawingCommands(Registrar& r) {
    TRELM_COMMAND(r, "%SaveBuffer%buffer$bmpfile", cmd_SaveBuffer);
    TRELM_COMMAND(r, "BufferDirty%buffer", cmd_BufferDirty);
    TRELM_COMMAND(r, "LockBuffer%buffer=0", cmd_LockBuffer);
    TRELM_COMMAND(r, "UnlockBuffer%buffer=0", cmd_UnlockBuffer);
    TRELM_COMMAND(r, "%ReadPixel%x%y%buffer=0", cmd_ReadPixel);
    TRELM_COMMAND(r, "WritePixel%x%y%argb%buffer=0", cmd_WritePixel);
    TRELM_COMMAND(r, "%ReadPixelFast%x%y%buffer=0", cmd_ReadPixelFast);
    TRELM_COMMAND(r, "WritePixelFast%x%y%argb%buffer=0", cmd_WritePixelFast);
    TRELM_COMMAND(r, "CopyPixel%src_x%src_y%src_buffer%dest_x%dest_y%dest_buffer=0", cmd_CopyPixel);
    TRELM_COMMAND(r, "CopyPixelFast%src_x%src_y%src_buffer%dest_x%dest_y%dest_buffer=0", cmd_CopyPixelFast);
    TRELM_COMMAND(r, "Origin%x%y", cmd_Origin);
    TRELM_COMMAND(r, "Viewport%x%y%width%height", cmd_Viewport);
    TRELM_COMMAND(r, "Color%red%green%blue", cmd_Color);
    TRELM_COMMAND(r, "ClsColor%red%green%blue", cmd_ClsColor);
    TRELM_COMMAND(r, "GetColor%x%y", cmd_GetColor);
    TRELM_COMMAND(r, "%ColorRed", cmd_ColorRed);
    TRELM_COMMAND(r, "%ColorGreen", cmd_ColorGreen);
    TRELM_COMMAND(r, "%ColorBlue", cmd_ColorBlue);
    TRELM_COMMAND(r, "Cls", cmd_Cls);
    TRELM_COMMAND(r, "Plot%x%y", cmd_Plot);
    TRELM_COMMAND(r, "Line%x1%y1%x2%y2", cmd_Line);
    TRELM_COMMAND(r, "Rect%x%y%width%height%solid=1", cmd_Rect);
    TRELM_COMMAND(r, "Oval%x%y%width%height%solid=1", cmd_Oval);
    TRELM_COMMAND(r, "CopyRect%source_x%source_y%width%height%dest_x%dest_y%src_buffer=0%dest_buffer=0", cmd_CopyRect);
}

}  // namespace trelm
