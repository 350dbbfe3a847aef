// The public conversions are the language's own functions; declaring both
// here makes the compiler hold them to one signature.
#include "trelm/numbers.hpp"

#include "language/runtime_string.hpp"
