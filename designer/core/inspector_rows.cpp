/*
 * Finds rows in the inspector's tree by caption and changes their values; a failed search gives
 * null, which the two row setters accept, so a lookup can be handed to them untested.
 */
#include "designer/core/inspector_rows.h"

#include "platform/text.h"

namespace qb::designer {

IInspectorRow* FindInspectorItem(IInspectorRow* parent, const std::string& caption, const IInspector* inspector) {
  if (parent == nullptr) {
    if (inspector == nullptr) return nullptr;
    for (size_t i = 0; i < inspector->RowCount(); ++i)
      if (IInspectorRow* row = inspector->Row(i); row != nullptr && platform::AnsiSameText(row->Caption(), caption))
        return row;
    return nullptr;
  }
  for (size_t i = 0; i < parent->ChildCount(); ++i)
    if (IInspectorRow* row = parent->Child(i); row != nullptr && platform::AnsiSameText(row->Caption(), caption))
      return row;
  return nullptr;
}

IInspectorRow* FindInspectorItem2(IInspectorRow* parent, const std::string& caption1, const std::string& caption2,
                                  const IInspector* inspector) {
  IInspectorRow* first = FindInspectorItem(parent, caption1, inspector);
  // With a row as parent the inspector is not consulted, so this searches the children of the
  // first row.
  return first == nullptr ? nullptr : FindInspectorItem(first, caption2, inspector);
}

void SetRowIntIfDiffers(IInspectorRow* row, int64_t value) {
  if (row != nullptr && row->IntValue() != value) row->SetIntValue(value);
}

void ReplaceStringInList(std::vector<std::string>& list, const std::string& oldText, const std::string& newText) {
  for (std::string& entry : list)
    if (platform::AnsiSameText(entry, oldText)) {
      entry = newText;
      return;
    }
}

// Choice i takes bit i, so 5 ticks choices 0 and 2 and unticks 1 and 3. This is the order of
// TFontStyle; the bits of GetAttribsForDll have italic first and do not fit.
void SetFontStyleChecks(IInspectorRow* styleRow, int64_t bits) {
  if (styleRow == nullptr) return;
  for (size_t i = 0; i < 4 && i < styleRow->Choices().size(); ++i)
    styleRow->SetChoiceChecked(i, (bits >> i & 1) != 0);
}

}  // namespace qb::designer
