// The names the program gives itself at start: its settings are found by
// its name, and no display name is set that the window system would add to
// every window's caption ("Options — ..." instead of "Options").
#include <gtest/gtest.h>

#include <QApplication>

#include "programmer/ui/qt_services.h"

namespace qb::programmer::test {
namespace test_application_names {
namespace {

TEST(ApplicationNames, TheProgramIsNamedAndNoCaptionSuffixIsSet) {
  const QString name = QCoreApplication::applicationName();
  const QString display = QGuiApplication::applicationDisplayName();
  ui::SetApplicationNames();
  EXPECT_EQ(QCoreApplication::applicationName(), "Branwick");
  // Without a display name of its own, Qt's display name follows the
  // application name; a set one would stay and end every caption.
  QCoreApplication::setApplicationName(QStringLiteral("probe"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "probe");
  QCoreApplication::setApplicationName(name);
  if (display != name) QGuiApplication::setApplicationDisplayName(display);
}

}  // namespace
}  // namespace test_application_names
}  // namespace qb::programmer::test
