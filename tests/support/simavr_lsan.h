// simavr keeps some of its allocations for the life of the process; include
// this in exactly one source of a test program that links simavr.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:libsimavr.so\n"; }
