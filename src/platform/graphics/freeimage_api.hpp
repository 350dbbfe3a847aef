// The FreeImage functions the picture loaders use, from the library opened on
// the first picture a run reads (platform/lazy_library.hpp).
#pragma once

#include <FreeImage.h>

#include <memory>

#include "platform/lazy_library.hpp"

#define TRELM_FREEIMAGE_FUNCTIONS(F)      \
    F(0, FreeImage_Initialise)            \
    F(0, FreeImage_SetOutputMessage)      \
    F(0, FreeImage_GetFileType)           \
    F(0, FreeImage_GetFIFFromFilename)    \
    F(0, FreeImage_FIFSupportsReading)    \
    F(0, FreeImage_FIFSupportsNoPixels)   \
    F(0, FreeImage_Load)                  \
    F(0, FreeImage_Unload)                \
    F(0, FreeImage_ConvertTo32Bits)       \
    F(0, FreeImage_GetImageType)          \
    F(0, FreeImage_GetBPP)                \
    F(0, FreeImage_IsTransparent)         \
    F(0, FreeImage_GetWidth)              \
    F(0, FreeImage_GetHeight)             \
    F(0, FreeImage_GetScanLine)

namespace trelm {

struct FreeImageApi {
    TRELM_FREEIMAGE_FUNCTIONS(TRELM_LAZY_MEMBER)
};

// Null when the library cannot be used; its errors print nothing (a picture
// that does not load is a result, not a message).
const FreeImageApi* freeImage();

// A bitmap the library made, owned.
struct FreeImageUnloader {
    void operator()(FIBITMAP* bitmap) const;
};
using FreeImageBitmap = std::unique_ptr<FIBITMAP, FreeImageUnloader>;

}  // namespace trelm
