/*
 * Lets the program read widget data from the Qt resources compiled into it.
 */
#include "designer/widgets/qt/widget_resources.h"

#include <QFile>

#include "designer/widgets/widget_base.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that has to be found in
// the global one.
static void InitWidgetResources() { Q_INIT_RESOURCE(widget_resources); }

namespace qb::widgets {

void InstallWidgetResources() {
  InitWidgetResources();
  SetProgramResourceReader([](const std::string& name, std::string& bytes) {
    QFile file(QStringLiteral(":/qb/widgets/") + QString::fromLatin1(name.data(), qsizetype(name.size())));
    // A name without a resource gives false and leaves bytes untouched.
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    bytes.assign(data.constData(), size_t(data.size()));
    return true;
  });
}

}  // namespace qb::widgets
