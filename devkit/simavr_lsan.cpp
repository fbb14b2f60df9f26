// simavr keeps some of its allocations for the life of the process. Every
// program that links simavr links this once (qb_devkit_simavr_lsan).
extern "C" const char* __lsan_default_suppressions() { return "leak:libsimavr.so\n"; }
