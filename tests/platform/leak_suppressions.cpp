// The GL driver that SDL loads for a GL-capable window has no frame pointers:
// only the slow unwinder sees that its allocations come from inside SDL, which
// tests/lsan.supp names. Only this suite unwinds slowly: under the GL driver's
// code compiler (in the suites that draw 3D) the slow unwinder deadlocks on
// the unwinder's own lock when it allocates. See tests/test_process.cpp for the rest.
extern "C" const char* trelmSuiteSanitizerOptions() { return "fast_unwind_on_malloc=0:intercept_tls_get_addr=0"; }
