#include "tests/support/qt_test_main.h"
