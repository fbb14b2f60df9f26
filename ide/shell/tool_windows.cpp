/*
 * Keeps two fixed tables about the docking tool windows: one describes each window, the other
 * holds opening sizes for some of them when they float. The component name ties the two together,
 * since the Name of a ToolWindows row is the key that FloatingSizeOf looks for. Rows with an empty
 * Name, and named ones without a size row such as "imagePreview", get no size from here.
 */
#include "ide/shell/tool_windows.h"

namespace qb::ide {

// The table is built on the first call and then kept, so the reference stays valid, as do the
// views in it, which point at string literals. Some captions begin with a blank; a comparison by
// caption has to include it.
const std::vector<TToolWindowDef>& ToolWindows() {
  static const std::vector<TToolWindowDef> table = {
      {"Project Manager", "{C3BECEDD-7161-4610-B55F-65527839A791}", "", 72, 7},
      {"Breakpoints", "{A270AE78-A080-4CEA-94FE-BA68FFB48D74}", "", 72, 4},
      {"Files", "{61091058-A3FA-43D9-9284-8C79950B7960}", "", 72, 7},
      {"Messages", "{72CEFF47-0E7A-4871-A0C3-A4D8D297D9B4}", "", 73, 4},
      {"Bookmarks", "{71C7DA76-604A-4D06-8E36-4585F53A8EEE}", "", 74, 4},
      {"Ascii Chart", "{FE90F7BE-3E33-4DEA-8FBA-D52B021C1AFC}", "ASCII", 118, 7},
      {" Orventa Usart Terminal", "{7541D8A8-547B-4232-BF83-1F75940EB1B9}", "UTERM", 120, 8},
      {" Orventa GLCD Bitmap Editor", "{9F6C556C-082B-41FE-A928-1A49270AF8D6}", "GLCDEDITOR", 19, 7},
      {" Orventa LCD Custom Char Generator", "{C92938BC-73E7-4B5A-898D-4E9E95BB6EAA}", "LCDCUSTOM", 159, 7},
      {" Orventa EEPROM Editor", "{30AE23C8-4828-41D4-B13C-7848AC73724E}", "EEPROM_EDIT", 151, 7},
      {" Orventa Seven Segment Editor", "{FDF02F22-0FFA-41A4-ABD7-791316A78127}", "SSE", 121, 8},
      {"Macros", "{22FAB700-E364-47B6-8C95-603B22AEAF86}", "", 121, 8},
      {"Library Manager", "{B2A4320D-EF2E-457D-AA89-E4E666953BC9}", "", 121, 8},
      {"Watch Values", "{4020BC61-31CE-452B-A785-54BC4496B52D}", "", 121, 8},
      {"Routine List", "{226ACC4F-E732-43AF-9B84-04BC4E54B9D4}", "", 121, 8},
      {"Quick Converter", "{0B591569-2832-4C21-8075-8BB951BBF363}", "", 79, -1},
      {"RAM", "{50174F07-EB74-4B0A-A402-D84EE773B396}", "", 121, 8},
      {"Search Paths", "{756C38BE-9884-44BA-A732-F86E344C97A3}", "SPATHS", 121, 8},
      {"Stopwatch", "{6D35EB9F-6539-48FC-B215-2BDF2C61AB36}", "WCLOCK", 121, 8},
      {"Image Preview", "{93AB1281-FE77-46EA-B52C-5662A50FD757}", "imagePreview", 161, 8},
      {"Project Explorer", "{A602BE9E-E07B-4950-912E-49E60B18C2DB}", "projectExplorer", 165, 8},
  };
  return table;
}

bool FloatingSizeOf(std::string_view name, TFloatingSize& size) {
  struct TRow {
    std::string_view Name;
    TFloatingSize Size;
  };
  static const TRow rows[] = {
      {"SSE", {350, 264, 0, 0, false}},         {"UTERM", {880, 700, 0, 0, false}},
      {"GLCDEDITOR", {748, 546, 0, 0, false}},  {"LCDCUSTOM", {594, 762, 0, 0, false}},
      {"EEPROM_EDIT", {760, 530, 0, 0, false}}, {"ASCII", {555, 650, 0, 0, false}},
      {"SPATHS", {580, 480, 500, 500, true}},   {"WCLOCK", {370, 230, 350, 200, true}},
  };
  // Names must match whole and in case: "SSE" gives 350 by 264, "sse" finds nothing.
  for (const TRow& r : rows)
    if (r.Name == name) {
      size = r.Size;
      return true;
    }
  // Without a match `size` keeps whatever the caller had in it.
  return false;
}

}  // namespace qb::ide
