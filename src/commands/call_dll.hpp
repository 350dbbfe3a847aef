// CallDLL: a named function of a named library called with two banks.
#pragma once

#include <cstdint>

namespace trelm {

class Registrar;
struct RuntimeString;

extern "C" std::int32_t cmd_CallDLL(RuntimeString* dll_name, RuntimeString* func_name, std::int32_t in_bank,
                                    std::int32_t out_bank);

void linkCallDll(Registrar& r);
// The end of a run unloads every library CallDLL loaded.
void forgetCallDllLibraries();

}  // namespace trelm
