// The toolkit's one error path for an id that names no item.
#pragma once

namespace kamiro {

// Raises "There is no menu <kind> <id>".
[[noreturn]] void nomenuitem(const char* kind, int id);

}  // namespace kamiro
