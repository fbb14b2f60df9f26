// The Pascal types unit of the FT8xx generator: the BASIC generator's
// types module (same records, fields, conditions and columns) with its
// declarations written in Pascal.
#include <regex>
#include <set>

#include "designer/generators/ft8xx/code_generator_ft800_pascal.h"
#include "designer/generators/ft8xx/pascal_statements.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators::ft8xx {

using S = std::string;

// The whole name has to match, so "TypeX" comes back unchanged. GenerateTypes calls this both to
// write a field and to measure its column, which keeps the two in step.
S PascalFieldName(const S& name) {
  if (name == "Left_") return "Left";
  if (name == "Type") return "Type_";
  if (name == "Static_") return "Static";
  if (name == "Clear_") return "Clear";
  if (name == "Format_") return "Format";
  return name;
}

namespace {

// Complete type texts are compared, so a "longword" inside a longer type stays as it is.
// `constantRecord` matters for "^byte" alone: it becomes "^ char" in a RAM record and stays
// "^byte" in a constant one.
S PascalFieldType(const S& type, bool constantRecord) {
  static const std::regex qualifiedByte(R"(^\^(code( far)?) (byte|char)$)");
  if (type == "longword") return "dword";
  if (type == "float") return "real";
  if (type == "TBytePtr") return "TPointer";
  // A toggle's state captions: text in Pascal.
  if (type == "^byte" && !constantRecord) return "^ char";
  std::smatch m;
  // The qualifier is carried over as it stands: "^code far byte" gives "^code far char".
  if (std::regex_match(type, m, qualifiedByte)) return "^" + m[1].str() + " char";
  return type;
}

// Lines of the procedure types, aligned in Pascal on their "=".
struct TTypeLine {
  // Has to equal the generated line in full, blanks included; a typedef that differs falls to the
  // typeAlias pattern.
  const char* Basic;
  const char* Pascal;
};
constexpr TTypeLine kTypeLines[] = {
    {"typedef TDrawHandlerProc as procedure(dim aObj as TPointer)", "type TDrawHandlerProc = Procedure(aObj: TPointer);"},
    {"typedef TDrawHandler as ^TDrawHandlerProc", "type TDrawHandler     = ^TDrawHandlerProc;"},
    {"typedef TEvtActionProc as procedure()", "type TEvtActionProc = procedure();"},
    {"typedef TEvtAction as ^TEvtActionProc", "type TEvtAction     = ^TEvtActionProc;"},
};

}  // namespace

// Walks the BASIC module line by line and tries the patterns in turn; a line that fits none is
// copied. `current` and `constantRecord` carry the open record from its head to its end. A null
// from the BASIC generator is passed on.
std::unique_ptr<TStringList> TCodeGeneratorFT800_Pascal::GenerateTypes() {
  const std::unique_ptr<TStringList> basic = TCodeGeneratorFT800_Basic::GenerateTypes();
  if (basic == nullptr) return nullptr;
  std::set<S> objectRecords;
  for (int t = 1; t < 48; ++t)
    if (UsedTypes.Has(t) && !ObjTypeRecordName(t).empty()) objectRecords.insert(ObjTypeRecordName(t));
  const S q = CodeMemoryQualifier(olPascal);

  static const std::regex typeAlias(R"(^typedef (\S+)( *)as (.*)$)");
  static const std::regex record(R"(^structure (\S+) *$)");
  static const std::regex field(R"(^  (dim )?([A-Za-z_][A-Za-z0-9_]*)( *) as (.*?) *$)");
  auto lines = std::make_unique<TStringList>();
  TStringList& m = *lines;
  const TStringList& b = *basic;
  S current;
  bool constantRecord = false;
  for (size_t i = 0; i < b.size(); ++i) {
    const S& line = b[i];
    std::smatch x;
    if (i == 0 && line.rfind("module ", 0) == 0) {
      m.push_back("unit " + line.substr(7) + ";");
      // One empty line after the head.
      while (i + 1 < b.size() && b[i + 1].empty()) ++i;
      m.emplace_back();
      continue;
    }
    if (line == "implements") {
      m.push_back("implementation");
      continue;
    }
    bool mapped = false;
    // Has to come before typeAlias, which also matches these lines and would leave the BASIC "dim
    // aObj as TPointer" in the Pascal text.
    for (const TTypeLine& t : kTypeLines)
      if (line == t.Basic) {
        m.push_back(t.Pascal);
        mapped = true;
      }
    if (mapped) continue;
    if (std::regex_match(line, x, typeAlias)) {
      const S type = x[3].str() == "longword" ? S("dword") : x[3].str();
      m.push_back("type " + x[1].str() + x[2].str() + "= " + type + ";");
      continue;
    }
    if (std::regex_match(line, x, record)) {
      current = x[1].str();
      // A constant record ends in the code-memory qualifier.
      constantRecord = false;
      // The qualifier stands only on the closing line, but PascalFieldType needs to know about it
      // for the fields before that, hence the look ahead.
      for (size_t j = i + 1; j < b.size(); ++j)
        if (b[j].rfind("end structure", 0) == 0) {
          constantRecord = b[j] != "end structure";
          break;
        }
      m.push_back("type " + current + " = record");
      continue;
    }
    if (line.rfind("end structure", 0) == 0) {
      if (current == "TCScreen")
        m.push_back("end; code;");
      else if (constantRecord)
        m.push_back("end; " + q);
      else
        m.push_back(objectRecords.count(current) != 0 ? "end; " : "end;");
      // With no open record, a later line shaped like a field is copied instead of converted.
      current.clear();
      continue;
    }
    if (!current.empty() && std::regex_match(line, x, field)) {
      // The colon stands inside the padded column, which widens where a
      // renamed field of the same column needs the room.
      const size_t width = x[2].str().size() + x[3].str().size();
      // Room for the name, its padding and the colon. A renamed field asks for its new length plus
      // 2: "Type" with width 4 starts at column 5, but "Type_:" takes 6, so the column becomes 7.
      size_t column = width + 1;
      auto widen = [&](const std::smatch& y) {
        const S name = PascalFieldName(y[2].str());
        if (name != y[2].str()) column = std::max(column, name.size() + 2);
      };
      // Neighbours of the same width count as one column. Scanning down and then up from the
      // current field gives every field of that run the same result, so their types stay aligned.
      for (size_t j = i; j < b.size(); ++j) {
        std::smatch y;
        if (!std::regex_match(b[j], y, field) || y[2].str().size() + y[3].str().size() != width) break;
        widen(y);
      }
      for (size_t j = i; j-- > 0;) {
        std::smatch y;
        if (!std::regex_match(b[j], y, field) || y[2].str().size() + y[3].str().size() != width) break;
        widen(y);
      }
      m.push_back("  " + PadRight(PascalFieldName(x[2].str()) + ":", int(column)) + " " +
                  PascalFieldType(x[4].str(), constantRecord) + ";");
      continue;
    }
    m.push_back(line);
  }
  return lines;
}

}  // namespace qb::generators::ft8xx
