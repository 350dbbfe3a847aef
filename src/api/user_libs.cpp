#include "trelm/user_libs.hpp"

#include <cstring>
#include <string>

#include "language/user_libraries.hpp"

namespace trelm {

// Writes the same import table a compiler places in a module, and binds it
// through the same routine.
void loadLibs(std::initializer_list<LibraryImports> libraries) {
    std::string table;
    for (const LibraryImports& library : libraries) {
        table += library.library;
        table += '\0';
        for (const LibraryImport& import : library.functions) {
            table += import.function;
            table += '\0';
            char slot[sizeof(void**)];
            std::memcpy(slot, &import.slot, sizeof slot);
            table.append(slot, sizeof slot);
        }
        table += '\0';
    }
    table += '\0';
    kxLoadLibs(table.c_str());
}

}  // namespace trelm
