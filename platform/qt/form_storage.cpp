/*
 * Saves chosen properties of a tree of Qt objects in one section of an ini file and puts them back
 * later. Each list entry reads "component.property"; the object is looked up by name, and the
 * property's current type decides which typed read or write is used. Storing and restoring must
 * agree on the key format and the text forms, which is why both go through the same helpers.
 * Entries that cannot be resolved are skipped silently, so one list can serve forms that lack some
 * components.
 */
#include "platform/qt/form_storage.h"

#include <QVariant>

#include "platform/numparse.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::platform {

namespace {

const QObject* FindChildObject(const QObject* root, const QString& name) {
  if (root == nullptr) return nullptr;
  // findChild searches descendants but not the object itself, so this test lets an entry name a
  // property of the root.
  if (root->objectName() == name) return root;
  return root->findChild<QObject*>(name);
}

}  // namespace

TFormStorage::TFormStorage(TIniFile& ini, std::string section) : FIni(ini), FSection(std::move(section)) {}

// "Edit1" and "Text" give "Edit1_Text". Changing this form would orphan values already saved.
std::string TFormStorage::KeyName(std::string_view component, std::string_view property) {
  std::string key(component);
  key += '_';
  key += property;
  return key;
}

void TFormStorage::WriteString(std::string_view component, std::string_view property, std::string_view value) {
  FIni.WriteString(FSection, KeyName(component, property), value);
}

std::string TFormStorage::ReadString(std::string_view component, std::string_view property,
                                     std::string_view defaultValue) const {
  return FIni.ReadString(FSection, KeyName(component, property), defaultValue);
}

void TFormStorage::WriteInteger(std::string_view component, std::string_view property, int32_t value) {
  FIni.WriteInteger(FSection, KeyName(component, property), value);
}

int32_t TFormStorage::ReadInteger(std::string_view component, std::string_view property,
                                  int32_t defaultValue) const {
  return FIni.ReadInteger(FSection, KeyName(component, property), defaultValue);
}

void TFormStorage::WriteBool(std::string_view component, std::string_view property, bool value) {
  WriteString(component, property, value ? "True" : "False");
}

bool TFormStorage::ReadBool(std::string_view component, std::string_view property, bool defaultValue) const {
  std::string key = KeyName(component, property);
  if (!FIni.ValueExists(FSection, key)) return defaultValue;
  std::string v = Trim(FIni.ReadString(FSection, key, ""));
  if (SameText(v, "True")) return true;
  if (SameText(v, "False")) return false;
  // Numbers are accepted as well: "0" is false and "7" is true, while other text gives the
  // default.
  int32_t n = 0;
  if (TryStrToInt(v, n)) return n != 0;
  return defaultValue;
}

void TFormStorage::StoreProperties(const QObject* root, const QStringList& properties) {
  for (const QString& entry : properties) {
    const qsizetype dot = entry.indexOf('.');
    // Skips an entry with no dot (-1) or with nothing before it (0).
    if (dot <= 0) continue;
    const QString component = entry.left(dot), property = entry.mid(dot + 1);
    const QObject* obj = FindChildObject(root, component);
    if (obj == nullptr) continue;
    const QVariant v = obj->property(property.toLatin1().constData());
    const std::string c = QStringToAnsi(component), p = QStringToAnsi(property);
    switch (v.typeId()) {
      case QMetaType::Bool: WriteBool(c, p, v.toBool()); break;
      case QMetaType::Int: WriteInteger(c, p, v.toInt()); break;
      case QMetaType::QString: WriteString(c, p, QStringToAnsi(v.toString())); break;
      // Other types are not saved. A property the object lacks gives an invalid QVariant and also
      // ends here.
      default: break;
    }
  }
}

void TFormStorage::RestoreProperties(QObject* root, const QStringList& properties) const {
  for (const QString& entry : properties) {
    const qsizetype dot = entry.indexOf('.');
    if (dot <= 0) continue;
    const QString component = entry.left(dot), property = entry.mid(dot + 1);
    QObject* obj = const_cast<QObject*>(FindChildObject(root, component));
    if (obj == nullptr) continue;
    const QByteArray name = property.toLatin1();
    // The present value supplies the type to read and the fallback for Bool and Int.
    const QVariant current = obj->property(name.constData());
    const std::string c = QStringToAnsi(component), p = QStringToAnsi(property);
    // Without a saved key the setter is not called at all, so the property keeps its value.
    if (!FIni.ValueExists(FSection, KeyName(c, p))) continue;
    switch (current.typeId()) {
      case QMetaType::Bool: obj->setProperty(name.constData(), ReadBool(c, p, current.toBool())); break;
      case QMetaType::Int: obj->setProperty(name.constData(), ReadInteger(c, p, current.toInt())); break;
      case QMetaType::QString:
        obj->setProperty(name.constData(), AnsiToQString(ReadString(c, p, "")));
        break;
      // Also catches a name the object lacks, for which setProperty would create a dynamic
      // property.
      default: break;
    }
  }
}

}  // namespace qb::platform
