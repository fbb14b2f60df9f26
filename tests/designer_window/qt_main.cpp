// The view's tests run under one QApplication on the offscreen platform.
#include "tests/support/qt_test_main.h"
