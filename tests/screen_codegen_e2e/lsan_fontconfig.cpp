// fontconfig keeps allocations for the life of the process once the font
// library has asked it for a face; they are not leaks of our code.
#include "devkit/qt_lsan.h"
