// The leak suppressions every test program that renders text shares.
#include "devkit/qt_lsan.h"
