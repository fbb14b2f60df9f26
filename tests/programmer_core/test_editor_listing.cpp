// The editors of all 95 device forms against a listing kept in the tests.
// tests/golden/programmer_core/device_form_editors.txt was printed by
// qbprog-forms from the editor code as it stood before the fuse-list texts,
// clock-source lists and start-up maps became one table each (the chains of
// per-device conditions they were written as): it is the record of what the
// forms showed then, not a product of the tables it now checks. A change to
// a form's texts must show here as a deliberate edit of that file. Edited so
// far: the extended byte of ATmega164P, ATmega324, ATmega324P, ATmega644,
// ATmega644P, ATmega1284 and ATmega1284P (the brown-out level in bits 2-0,
// no RSTDISBL box), the two-bit clock source of ATtiny828 and the high byte
// of ATtiny1634, laid out as avr-libc's headers give these devices' fuses,
// and the captions of ATtiny828's two brown-out mode lists.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "programmer/core/app/main_model.h"
#include "programmer/core/forms/device_specs.h"
#include "programmer/core/forms/editor_listing.h"
#include "programmer/core/forms/editor_specs.h"

namespace qb::programmer {
namespace test_editor_listing {
namespace {

// The kept listing, cut into its devices.
std::map<std::string, std::string> KeptListing() {
  std::ifstream in(std::string(QB_TEST_DATA_DIR) + "/golden/programmer_core/device_form_editors.txt",
                   std::ios::binary);
  std::map<std::string, std::string> devices;
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("device ", 0) == 0) current = line.substr(7);
    devices[current] += line + "\n";
  }
  return devices;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(EditorListing, EveryFormShowsTheKeptListsItemsAndTexts) {
  const auto kept = KeptListing();
  ASSERT_EQ(kept.size(), 95u);
  ASSERT_EQ(ProgrammerDeviceList().size(), 95u);
  for (const std::string& device : ProgrammerDeviceList()) {
    const TDeviceFormSpec* spec = FindDeviceFormSpec(device);
    ASSERT_NE(spec, nullptr) << device;
    ASSERT_EQ(kept.count(device), 1u) << device;
    // The first line that differs, not the whole listing.
    const auto now = Lines(EditorListing(*spec->Editor)), then = Lines(kept.at(device));
    std::size_t i = 0;
    while (i < now.size() && i < then.size() && now[i] == then[i]) ++i;
    if (i < now.size() || i < then.size())
      ADD_FAILURE() << device << ", line " << i + 1 << "\n  kept: " << (i < then.size() ? then[i] : "(end)")
                    << "\n  now:  " << (i < now.size() ? now[i] : "(end)");
  }
}

// Two fuse lists of one form with the same items cannot be told apart by
// what they show ("Disabled" and "Disabled"): each has its caption.
TEST(EditorListing, ListsThatLookAlikeHaveCaptions) {
  for (const TEditorSpec& ed : EditorSpecs())
    for (std::size_t i = 0; i < ed.FuseLists.size(); ++i)
      for (std::size_t j = i + 1; j < ed.FuseLists.size(); ++j)
        if (ed.FuseLists[i].Items == ed.FuseLists[j].Items) {
          EXPECT_TRUE(!ed.FuseLists[i].Label.empty() && !ed.FuseLists[j].Label.empty())
              << ed.Device << ": " << ed.FuseLists[i].Name << " and " << ed.FuseLists[j].Name;
        }
}

}  // namespace
}  // namespace test_editor_listing
}  // namespace qb::programmer
