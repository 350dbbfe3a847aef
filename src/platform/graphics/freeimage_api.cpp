#include "platform/graphics/freeimage_api.hpp"

#include "platform/library_sonames.hpp"

namespace trelm {

namespace {

FreeImageApi table;

void quietErrors(FREE_IMAGE_FORMAT, const char*) {}

bool bindFreeImage(LazyLibrary& library) {
    if (!(TRELM_FREEIMAGE_FUNCTIONS(TRELM_LAZY_BIND) true)) return false;
    table.FreeImage_Initialise(FALSE);
    table.FreeImage_SetOutputMessage(quietErrors);
    return true;
}

}  // namespace

const FreeImageApi* freeImage() {
    // Never destroyed: the library stays loaded for as long as the process runs.
    static LazyLibrary& library = *new LazyLibrary("Picture files cannot be read", {kFreeImageSoname});
    return library.load(bindFreeImage) ? &table : nullptr;
}

void FreeImageUnloader::operator()(FIBITMAP* bitmap) const {
    if (bitmap) table.FreeImage_Unload(bitmap);
}

}  // namespace trelm
