// Offscreen Qt with fontconfig keeps allocations of its own for the life
// of the process (font database, platform plugin, glib's type system).
// These are suppressed by the libraries that make them, so that a window
// test fails only on leaks of our own code. Included once per test program
// through qt_test_main.h.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n";
}
