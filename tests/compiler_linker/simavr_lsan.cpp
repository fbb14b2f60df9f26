// The linker tests link simavr, which keeps some allocations for the life of
// the process.
#include "tests/support/simavr_lsan.h"
