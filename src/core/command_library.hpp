// A command library: it registers its commands (link), and may have a create
// and destroy step that the run calls around every module run, in a fixed order.
#pragma once

namespace trelm {

class Registrar;

struct CommandLibrary {
    // The word of the start-up failure text ("basic" -> "basic_create failed");
    // null for a library whose creation cannot fail.
    const char* word;
    void (*link)(Registrar&);
    bool (*create)();   // null: always succeeds
    void (*destroy)();  // null: nothing to do
};

}  // namespace trelm
