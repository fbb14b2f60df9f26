// The leak suppressions every test program that renders text shares.
#include "tests/support/qt_lsan.h"
