/*
 * Gives objects a readable and writable face by name: class records list published properties, and
 * the lookups here turn a name or a dotted path into the accessor that reads or writes the member.
 * A path is followed through Object properties to the last holder, whose Get or Set then does the
 * work. Enumerations and sets pass as ordinals and bit masks and are turned to and from text by
 * their name tables. The registries at the end keep entries in order of registration, and one of
 * them makes components from class names.
 */
#include "designer/diagram/persistent.h"

#include <algorithm>
#include <strings.h>

namespace qb::diagram {

const char* PropKindName(TPropKind kind) {
  switch (kind) {
    case TPropKind::Integer: return "Integer";
    case TPropKind::Int64: return "Int64";
    case TPropKind::Float: return "Float";
    case TPropKind::Boolean: return "Boolean";
    case TPropKind::Enum: return "Enumeration";
    case TPropKind::Set: return "Set";
    case TPropKind::String: return "String";
    case TPropKind::Binary: return "Binary";
    case TPropKind::StringList: return "StringList";
    case TPropKind::FloatList: return "FloatList";
    case TPropKind::Object: return "Class";
    case TPropKind::Collection: return "Collection";
  }
  return "?";
}

int TEnumInfo::Find(const std::string& name) const {
  for (size_t i = 0; i < Names.size(); ++i)
    if (strcasecmp(Names[i].c_str(), name.c_str()) == 0) return int(i);
  return -1;
}

// The pointer leads into Items and holds only while the table is unchanged. When two names share a
// value, the earlier one is returned.
const std::string* TIdentMap::NameOf(int64_t value) const {
  for (const auto& [n, v] : Items)
    if (v == value) return &n;
  return nullptr;
}

// On an unknown name, value is left as the caller set it.
bool TIdentMap::ValueOf(const std::string& name, int64_t& value) const {
  for (const auto& [n, v] : Items)
    if (strcasecmp(n.c_str(), name.c_str()) == 0) {
      value = v;
      return true;
    }
  return false;
}

// A class inherits from itself here. Records are compared by address, so each class needs a single
// TClassInfo object, and OwnList does not cut this walk.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == &other) return true;
  return false;
}

std::vector<const TPropInfo*> AllProperties(const TClassInfo& info) {
  std::vector<const TClassInfo*> chain;
  // The walk goes from the class up and stops after a record with OwnList, which hides its bases.
  // For A, its child B with OwnList and B's child C, the chain is C, B and the result lists B's
  // rows before C's.
  for (const TClassInfo* c = &info; c; c = c->OwnList ? nullptr : c->Parent) chain.push_back(c);
  std::vector<const TPropInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& p : (*it)->Props) out.push_back(&p);
  return out;
}

// Searches from the class upwards, so a property declared again in a derived class is found before
// the base's.
const TPropInfo* FindProperty(const TClassInfo& info, const std::string& name) {
  for (const TClassInfo* c = &info; c; c = c->OwnList ? nullptr : c->Parent)
    for (const auto& p : c->Props)
      if (strcasecmp(p.Name.c_str(), name.c_str()) == 0) return &p;
  return nullptr;
}

// The source does the copying, so a class supports a new destination type by overriding AssignTo.
// Without an override the call ends in the conversion error below.
void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest.ClassName());
}

// For "Pen.Color" the first pass finds Pen, which must be of the Object kind, and moves to the
// object it yields; the second finds Color and returns it with that inner object, not the one
// passed in.
std::pair<TPersistent*, const TPropInfo*> ResolvePath(TPersistent& object, const std::string& path) {
  TPersistent* obj = &object;
  size_t start = 0;
  for (;;) {
    const size_t dot = path.find('.', start);
    const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const TPropInfo* prop = FindProperty(obj->ClassInfo(), part);
    if (!prop) throw EDiagramError("Property " + path + " does not exist");
    if (dot == std::string::npos) return {obj, prop};
    if (prop->Kind != TPropKind::Object) throw EDiagramError("Property " + path + " does not exist");
    obj = prop->Object(*obj);
    start = dot + 1;
  }
}

TValue GetPropValue(TPersistent& object, const std::string& path) {
  auto [obj, prop] = ResolvePath(object, path);
  if (!prop->Get) throw EDiagramError("Property " + path + " has no value");
  return prop->Get(*obj);
}

void SetPropValue(TPersistent& object, const std::string& path, const TValue& value) {
  auto [obj, prop] = ResolvePath(object, path);
  if (!prop->Set) throw EDiagramError("Property " + path + " is read-only");
  prop->Set(*obj, value);
}

std::string EnumToString(const TEnumInfo& info, int64_t ordinal) {
  // An ordinal without a name is written as its number: 7 with three names gives "7".
  if (ordinal < 0 || size_t(ordinal) >= info.Names.size()) return std::to_string(ordinal);
  return info.Names[size_t(ordinal)];
}

int64_t StringToEnum(const TEnumInfo& info, const std::string& name) {
  const int i = info.Find(name);
  if (i < 0) throw EDiagramError("Invalid property value " + name + " for " + info.TypeName);
  return i;
}

std::string SetToString(const TEnumInfo& info, int64_t bits) {
  std::string out = "[";
  bool first = true;
  // Bits past the last name are left out, and the limit of 64 keeps the shift inside the integer.
  // With names a, b, c the bits 5 give "[a, c]".
  for (size_t i = 0; i < info.Names.size() && i < 64; ++i)
    if (bits & (int64_t(1) << i)) {
      if (!first) out += ", ";
      out += info.Names[i];
      first = false;
    }
  return out + "]";
}

int64_t StringToSet(const TEnumInfo& info, const std::string& text) {
  std::string s = text;
  // Blanks go first, so "[a, c]" becomes "[a,c]", then "a,c", and yields 1 | 4 = 5. Repeated names
  // change nothing, and "[]" skips the loop and gives 0.
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; }), s.end());
  if (s.size() < 2 || s.front() != '[' || s.back() != ']') throw EDiagramError("Invalid set value " + text);
  s = s.substr(1, s.size() - 2);
  int64_t bits = 0;
  size_t start = 0;
  while (!s.empty() && start <= s.size()) {
    const size_t comma = s.find(',', start);
    const std::string name = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    bits |= int64_t(1) << StringToEnum(info, name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return bits;
}

void TCollection::AssignItems(const TCollection& other) {
  // The old items are destroyed, so references to them end here. New ones come from this
  // collection's own factory and take their contents through Assign.
  Items.clear();
  for (const auto& item : other.Items) Add().Assign(*item);
}

const TClassInfo& TComponent::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c;
    c.Name = "TComponent";
    TPropInfo tag = MakeProp("Tag", TPropKind::Integer, &TComponent::Tag);
    tag.HasDefault = true;
    tag.Default = 0;
    c.Props.push_back(tag);
    return c;
  }();
  return info;
}

// Registering the same name again swaps the factory but keeps the entry's place in the order.
void TClassRegistry::Register(const std::string& className, Factory make) {
  for (auto& [n, f] : Classes)
    if (n == className) {
      f = std::move(make);
      return;
    }
  Classes.emplace_back(className, std::move(make));
}

void TClassRegistry::Unregister(const std::string& className) {
  Classes.erase(std::remove_if(Classes.begin(), Classes.end(),
                               [&](const auto& c) { return strcasecmp(c.first.c_str(), className.c_str()) == 0; }),
                Classes.end());
}

bool TClassRegistry::Find(const std::string& className) const {
  return std::any_of(Classes.begin(), Classes.end(),
                     [&](const auto& c) { return strcasecmp(c.first.c_str(), className.c_str()) == 0; });
}

// Each call runs the factory again, and the caller owns the result.
std::unique_ptr<TComponent> TClassRegistry::Create(const std::string& className) const {
  for (const auto& [n, f] : Classes)
    if (strcasecmp(n.c_str(), className.c_str()) == 0) return f();
  throw EDiagramError("Class " + className + " not found");
}

std::vector<std::string> TClassRegistry::Names() const {
  std::vector<std::string> out;
  for (const auto& c : Classes) out.push_back(c.first);
  return out;
}

void TBlockRegistry::Register(TBlockRegistration entry) { Entries.push_back(std::move(entry)); }

// The pointer leads into Entries, so a later Register or Clear can invalidate it.
const TBlockRegistration* TBlockRegistry::FindId(const std::string& id) const {
  for (const auto& e : Entries)
    if (e.Id == id) return &e;
  return nullptr;
}

TBlockRegistry& BlockRegistry() {
  // Built on the first call, so code that runs during static initialisation can already register
  // blocks.
  static TBlockRegistry registry;
  return registry;
}

}  // namespace qb::diagram
