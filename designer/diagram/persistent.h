// The diagram pack's object model: persistent objects, their published
// properties (reflection) and the class registry. Plain C++, no window
// library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/numparse.h"

namespace qb::diagram {

// The conversion error of Assign ("Cannot assign a %s to a %s").
using platform::EConvertError;

// A failure of the class registry or of a property path.
class EDiagramError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TPropKind { Integer, Int64, Float, Boolean, Enum, Set, String, Binary, StringList, FloatList, Object, Collection };

const char* PropKindName(TPropKind kind);

// Names of an enumeration (ordinal = index) or of the members of a set.
struct TEnumInfo {
  std::string TypeName;
  std::vector<std::string> Names;
  int Find(const std::string& name) const;  // -1 when unknown (letter case ignored)
};

// An integer type with named values (colours, cursors).
struct TIdentMap {
  std::vector<std::pair<std::string, int64_t>> Items;
  const std::string* NameOf(int64_t value) const;
  bool ValueOf(const std::string& name, int64_t& value) const;
};

// A property value as reflection carries it. Integer, Int64, Boolean, Enum
// (ordinal) and Set (bit n = member n) use Int; Float uses Float; String and
// Binary use Str; the lists use Strings or Floats.
struct TValue {
  int64_t Int = 0;
  double Float = 0;
  std::string Str;
  std::vector<std::string> Strings;
  std::vector<double> Floats;
  static TValue OfInt(int64_t v) { TValue r; r.Int = v; return r; }
  static TValue OfFloat(double v) { TValue r; r.Float = v; return r; }
  static TValue OfStr(std::string v) { TValue r; r.Str = std::move(v); return r; }
  bool operator==(const TValue&) const = default;
};

class TPersistent;
class TCollection;

struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Integer;
  bool Stored = true;                 // false: never written
  bool HasDefault = false;            // an ordinal or set declared with a default
  // An Integer that earlier files wrote as a float ("30.000000000000000000"):
  // such a row is read when its value is whole.
  bool ReadsWholeFloats = false;
  int64_t Default = 0;
  const TEnumInfo* Enum = nullptr;    // Enum and Set
  const TIdentMap* Idents = nullptr;  // Integer with named values
  std::function<TValue(const TPersistent&)> Get;
  std::function<void(TPersistent&, const TValue&)> Set;  // empty: read-only
  std::function<TPersistent*(TPersistent&)> Object;      // Object kind
  std::function<TCollection*(TPersistent&)> Items;       // Collection kind
};

struct TClassInfo {
  std::string Name;
  const TClassInfo* Parent = nullptr;
  std::vector<TPropInfo> Props;  // this class's own, in declared order
  // True when Props is the class's whole published list: what its bases
  // publish stays unpublished unless listed again (a widget publishes the
  // block's properties it wants, in its own order).
  bool OwnList = false;
  bool InheritsFrom(const TClassInfo& other) const;
};

// Published properties of a class, the base's first, in declared order (a
// class with its own list: that list).
std::vector<const TPropInfo*> AllProperties(const TClassInfo& info);
const TPropInfo* FindProperty(const TClassInfo& info, const std::string& name);

// A row of an object text that no published property takes: kept as read
// and written back on save. The value lives in the object text's own tree.
struct TTextValue;
struct TUnknownRow {
  std::string Name;
  std::shared_ptr<const TTextValue> Value;
};

class TPersistent {
 public:
  virtual ~TPersistent() = default;
  virtual const TClassInfo& ClassInfo() const = 0;
  const std::string& ClassName() const { return ClassInfo().Name; }
  // Copies Source into this object; the base refuses with the conversion
  // error.
  virtual void Assign(const TPersistent& source);
  std::vector<TUnknownRow> UnknownRows;

 protected:
  virtual void AssignTo(TPersistent& dest) const;
};

// Values by dotted path ("Pen.Color"), through the published properties.
TValue GetPropValue(TPersistent& object, const std::string& path);
void SetPropValue(TPersistent& object, const std::string& path, const TValue& value);
// The property a path ends in and the object that holds it.
std::pair<TPersistent*, const TPropInfo*> ResolvePath(TPersistent& object, const std::string& path);

// Enumeration and set values by name.
std::string EnumToString(const TEnumInfo& info, int64_t ordinal);
int64_t StringToEnum(const TEnumInfo& info, const std::string& name);  // throws EDiagramError
std::string SetToString(const TEnumInfo& info, int64_t bits);          // "[a, b]"
int64_t StringToSet(const TEnumInfo& info, const std::string& text);   // throws EDiagramError

// An owned list of items of one class (text cells ...).
class TCollection {
 public:
  explicit TCollection(std::function<std::unique_ptr<TPersistent>()> make) : Make(std::move(make)) {}
  TCollection(const TCollection&) = delete;
  TPersistent& Add() { Items.push_back(Make()); return *Items.back(); }
  size_t Count() const { return Items.size(); }
  TPersistent& operator[](size_t i) const { return *Items[i]; }
  void Clear() { Items.clear(); }
  void AssignItems(const TCollection& other);
  std::vector<std::unique_ptr<TPersistent>> Items;

 private:
  std::function<std::unique_ptr<TPersistent>()> Make;
};

// An object with a name, a tag and owned children: the unit of an object
// text ("object Name: TClass").
class TComponent : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  std::string Name;
  int Tag = 0;
  std::vector<std::unique_ptr<TComponent>> Children;
};

// Class registry: the classes an object text may name.
class TClassRegistry {
 public:
  using Factory = std::function<std::unique_ptr<TComponent>()>;
  void Register(const std::string& className, Factory make);
  void Unregister(const std::string& className);
  bool Find(const std::string& className) const;
  // Makes an object of the class; "Class %s not found" when unregistered.
  std::unique_ptr<TComponent> Create(const std::string& className) const;
  std::vector<std::string> Names() const;

 private:
  std::vector<std::pair<std::string, Factory>> Classes;
};

// The registry with the pack's block classes.
TClassRegistry& ClassRegistry();

// The palette's block registry: order of registration kept.
struct TBlockRegistration {
  std::string Id;
  std::string ClassName;
  std::string Caption;
  std::string Category;
};

class TBlockRegistry {
 public:
  void Register(TBlockRegistration entry);
  void Clear() { Entries.clear(); }
  const std::vector<TBlockRegistration>& Items() const { return Entries; }
  const TBlockRegistration* FindId(const std::string& id) const;

 private:
  std::vector<TBlockRegistration> Entries;
};

TBlockRegistry& BlockRegistry();

// Helpers for declaring properties over member pointers.

// A property with its enumeration's names.
inline TPropInfo EnumProp(TPropInfo p, const TEnumInfo& info) {
  p.Enum = &info;
  return p;
}

template <class C, class F>
TPropInfo MakeProp(const std::string& name, TPropKind kind, F C::*field) {
  TPropInfo p;
  p.Name = name;
  p.Kind = kind;
  p.Get = [field, kind](const TPersistent& o) {
    const C& c = static_cast<const C&>(o);
    TValue v;
    if constexpr (std::is_same_v<F, double>) v.Float = c.*field;
    else if constexpr (std::is_same_v<F, std::string>) v.Str = c.*field;
    else if constexpr (std::is_same_v<F, std::vector<std::string>>) v.Strings = c.*field;
    else if constexpr (std::is_same_v<F, std::vector<double>>) v.Floats = c.*field;
    else v.Int = static_cast<int64_t>(c.*field);
    (void)kind;
    return v;
  };
  p.Set = [field](TPersistent& o, const TValue& v) {
    C& c = static_cast<C&>(o);
    if constexpr (std::is_same_v<F, double>) c.*field = v.Float;
    else if constexpr (std::is_same_v<F, std::string>) c.*field = v.Str;
    else if constexpr (std::is_same_v<F, std::vector<std::string>>) c.*field = v.Strings;
    else if constexpr (std::is_same_v<F, std::vector<double>>) c.*field = v.Floats;
    else c.*field = static_cast<F>(v.Int);
  };
  return p;
}

}  // namespace qb::diagram
