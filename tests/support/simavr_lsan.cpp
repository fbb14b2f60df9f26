// simavr keeps some of its allocations for the life of the process. Every
// test program that links simavr takes this source once (tests/CMakeLists.txt).
extern "C" const char* __lsan_default_suppressions() { return "leak:libsimavr.so\n"; }
