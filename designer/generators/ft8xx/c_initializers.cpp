// The initialisers of the FT8xx C generator. The BASIC twin decides which
// elements a record has, in which order and with which values; the C
// writer takes its element lines apart and writes them again with the C
// names (no trailing "_"), the C values ("&" for an address, arrays and
// texts by their names) and the C element forms: "value, // path" in an
// initialiser list, "path = value;" in an assignment.
#include <algorithm>

#include "designer/diagram/tft_utils.h"
#include "designer/generators/ft8xx/code_generator_ft800_c.h"
#include "designer/generators/ft8xx/init_values.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators::ft8xx {

using namespace qb::diagram;
using S = std::string;

namespace {

// One line of a BASIC initialiser: an element (owner, field, value) or a
// line of another kind kept as text.
struct TElementLine {
  bool Element = false;
  S Owner, Field, Value, Text;
};

S RightTrimmed(S text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The field's C name: the last part without its trailing "_".
S CField(S field) {
  if (!field.empty() && field.back() == '_') field.pop_back();
  return field;
}

// The BASIC element lines of one record and the width of their column (the
// value column of the list form, the field column of the assignments).
std::vector<TElementLine> ParseElements(const TStringList& basic, bool listForm, int& width) {
  std::vector<TElementLine> lines;
  width = -1;
  for (const S& line : basic) {
    TElementLine e;
    e.Text = line;
    const size_t at = listForm ? line.rfind(" ' ") : line.find(" = ");
    if (line.rfind("  ", 0) != 0 || at == S::npos || (listForm && line.rfind("  ' ", 0) == 0)) {
      lines.push_back(e);
      continue;
    }
    S path, value;
    if (listForm) {
      path = line.substr(at + 3);
      value = RightTrimmed(line.substr(2, at - 2));
      if (!value.empty() && (value.back() == ',' || value.back() == ' ')) value.pop_back();
      value = RightTrimmed(value);
      width = width < 0 ? int(at - 2) : std::min(width, int(at - 2));
    } else {
      path = RightTrimmed(line.substr(2, at - 2));
      value = line.substr(at + 3);
    }
    const size_t dot = path.find('.');
    e.Element = true;
    e.Owner = dot == S::npos ? S() : path.substr(0, dot);
    e.Field = dot == S::npos ? path : path.substr(dot + 1);
    e.Value = value;
    if (!listForm && dot != S::npos) {
      const int w = int(at - 2 - dot - 1);
      width = width < 0 ? w : std::min(width, w);
    }
    lines.push_back(e);
  }
  return lines;
}

// The C element lines: a BASIC line of another kind through `other`
// (nothing when it answers an empty text and drops it), every element
// through `value`; an element whose value comes back empty is left out.
// In the list form the last element's first "," becomes a blank.
template <class Value, class Other>
void WriteElements(TStringList& lines, const std::vector<TElementLine>& elements, bool listForm, int width,
                   Value&& value, Other&& other) {
  TStringList own;
  S previous;
  for (const TElementLine& e : elements) {
    if (!e.Element) {
      bool keep = true;
      const S text = other(e.Text, keep);
      if (keep) own.push_back(text);
      continue;
    }
    const S field = CField(e.Field);
    const S v = value(field, e.Value, previous);
    previous = field;
    if (v.empty()) continue;
    const S path = e.Owner.empty() ? field : e.Owner + "." + field;
    if (listForm)
      own.push_back("  " + PadRight(v + ",", width) + " // " + path);
    else
      own.push_back("  " + (e.Owner.empty() ? S() : e.Owner + ".") + PadRight(field, width) + " = " + v + ";");
  }
  if (listForm)
    for (auto it = own.rbegin(); it != own.rend(); ++it)
      if (const size_t comma = it->find(','); comma != S::npos && it->find(" // ") != S::npos) {
        (*it)[comma] = ' ';
        break;
      }
  lines.insert(lines.end(), own.begin(), own.end());
}

// The BASIC comment line of a screen's initialiser in C.
S CommentLine(const S& text, bool& keep) {
  keep = true;
  if (text.rfind("  ' ", 0) == 0) return "  // " + text.substr(4);
  return text;
}

}  // namespace

void TCodeGeneratorFT800_C::AddObjectInitializer(TStringList& lines, const S& screenName, bool constant,
                                                 int objectIndex, TCustomDiagramBlock& object) {
  TStringList basic;
  TCodeGeneratorFT800_Basic::AddObjectInitializer(basic, screenName, constant, objectIndex, object);
  int width = 0;
  const auto elements = ParseElements(basic, constant, width);
  WriteElements(
      lines, elements, constant, width,
      [&](const S& field, const S& value, const S& previous) -> S {
        // The caption texts are the caption arrays' own (defined with the
        // objects), never assigned.
        if (!constant && field.find("_Caption") != S::npos && field.find('.') == S::npos &&
            field.rfind(object.Name + "_", 0) == 0)
          return {};
        if (value.rfind('@', 0) == 0) {
          const bool byName = field == "FontName" || field == "Picture_Name" || field == "Caption" ||
                              field == "StateOFF_Caption" || field == "StateON_Caption";
          return byName ? value.substr(1) : "&" + value.substr(1);
        }
        // A source without a graphics-RAM address: a long for pictures,
        // an unsigned long for texts (their source follows the font handle).
        if (field == "Source" && value == "-1") return previous == "FontHandle" ? "-1UL" : "-1L";
        return value;
      },
      [](const S& text, bool& keep) {
        keep = true;
        return text;
      });
}

void TCodeGeneratorFT800_C::AddScreenRecordInitializer(TStringList& lines, TatDiagram* screen, bool constant) {
  if (screen == nullptr) return;
  TStringList basic;
  TCodeGeneratorFT800_Basic::AddScreenRecordInitializer(basic, screen, constant);
  int width = 0;
  const auto elements = ParseElements(basic, constant, width);
  if (constant) {
    // The value column holds "&" + screen name + "_" + the longest array
    // name of the screen's types, and one more.
    const TObjTypeSet& set = ScreenIsStatic(screen) ? UsedTypesStatic : UsedTypesDynamic;
    width = std::max<int>(16, int(("&" + screen->Name + "_").size()) + MaxArrayNameLength(set) + 1);
  }
  WriteElements(
      lines, elements, constant, width,
      [](const S& field, const S& value, const S&) -> S {
        if (value.rfind('@', 0) != 0) return value;
        // The object arrays by name; the animation entry and the events
        // by address.
        const bool address = field == "EveAnimation" || field.rfind("On", 0) == 0;
        return address ? "&" + value.substr(1) : value.substr(1);
      },
      CommentLine);
}

void TCodeGeneratorFT800_C::AddEventInitializer(TStringList& lines, const S& name, bool constant, int volume,
                                                const S& pitch, const S& tone, const S& sound, const S& handler) {
  TStringList basic;
  TCodeGeneratorFT800_Basic::AddEventInitializer(basic, name, constant, volume, pitch, tone, sound, handler);
  int width = 0;
  const auto elements = ParseElements(basic, constant, width);
  lines.emplace_back();
  WriteElements(
      lines, elements, constant, width,
      [](const S& field, const S& value, const S&) -> S {
        if (field != "Action") return value;
        return value.rfind('@', 0) == 0 ? value.substr(1) : S("(void *)0");
      },
      // The sound elements stay flat: the BASIC bracket lines go.
      [](const S& text, bool& keep) {
        keep = text != "  (" && text != "  )";
        return text;
      });
}

void TCodeGeneratorFT800_C::AddInitObjectsRoutine(TStringList& lines) {
  lines.emplace_back();
  lines.push_back("static void InitObjects() {");
  const TScreenList* screens = Screens();
  if (screens != nullptr) {
    for (TatDiagram* screen : *screens) {
      if (screen == nullptr || ScreenIsStatic(screen)) continue;
      AddScreenRecordInitializer(lines, screen, false);
      for (int i = 0; i < 4; ++i)
        if (qb::diagram::HasEventAction(screen, kScreenEventIndexes[i], true)) {
          const TEventData e = ScreenEvent(*screen, kScreenEvents[i]);
          AddEventInitializer(lines, screen->Name + "_On" + kScreenEvents[i], false, e.Volume, e.Pitch, e.Tone,
                              e.Sound, e.Handler);
        }
      lines.emplace_back();
    }
    for (TatDiagram* screen : *screens) {
      if (screen == nullptr) continue;
      const std::vector<int32_t> orders = DrawingOrders(screen);
      for (size_t i = 0; i < screen->ControlCount(); ++i) {
        TCustomDiagramBlock* control = screen->Controls(i);
        if (IsClassOrDerived(control, "TGroupBlock") || IsStaticControl(control)) continue;
        AddObjectInitializer(lines, screen->Name, false, orders[i], *control);
        if (query<IOvEventsProperty>(control) != nullptr)
          for (int e = 0; e < 4; ++e)
            if (qb::diagram::HasEventAction(control, e, false)) {
              const TEventData d = ObjectEvent(*control, e);
              AddEventInitializer(lines, control->Name + "_On" + kObjectEvents[e], false, d.Volume, d.Pitch, d.Tone,
                                  d.Sound, d.Handler);
            }
        lines.emplace_back();
      }
    }
  }
  lines.push_back("}");
}

}  // namespace qb::generators::ft8xx
