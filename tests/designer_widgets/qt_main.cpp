// With the drawing side on Qt, the widget tests run under one QApplication on
// the offscreen platform; without Qt the plain GoogleTest main runs them.
#ifdef QB_DESIGNER_QT
#include "tests/support/qt_test_main.h"
#endif
