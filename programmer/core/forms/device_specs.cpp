/*
 * Expands the compact device rows into full TDeviceFormSpec records and looks them up by name.
 * Build copies a row's plain values, derives others from its fuse-byte count and name, and unpacks
 * its short texts through Words and ParseSteps. Table runs this once, on first use, adds
 * ATmega328P and the rows of three other sources, and links every record to an editor. The records
 * do not change afterwards, so pointers and spans into them stay good. ConvertStoredPosition
 * applies the parsed steps to a saved list position.
 */
#include "programmer/core/forms/device_specs.h"

#include <cstdlib>
#include <sstream>

#include "programmer/core/forms/forms_large.h"
#include "programmer/core/forms/device_legacy.h"
#include "programmer/core/forms/device_row.h"

namespace qb::programmer {

namespace {

using enum TMessageRoute;
using enum TEnableVariant;

// The table. The CODE sizes of ATtiny441, ATtiny841, ATtiny87 and ATtiny167
// are their whole program memories: every CODE operation and the size label
// use them, so an image up to the last byte is written and verified.
const TRow kSpecRows[] = {
    {"ATtiny828", 8192, 32, 256, 5, 9, {0x1E, 0x93, 0x14}, 0xFFDF6E, 40, 0x08, 0x01, BoxOrLog, ">1+4 1=2", A, 3, false,
     kKept, "BOOTRST CKDIV8 CKOUT EESAVE DWEN RSTDISBL WDTON", "BLB0 BLB1 BOD CKSEL LB SUT"},
    {"ATtiny441", 4096, 8, 256, 5, 4, {0x1E, 0x92, 0x15}, 0xFFDF62, 40, 0x01, 0x01, Box, ">3+4 1=2 2=4 3=6", A, 3,
     false, kKept, "", ""},
    {"ATtiny841", 8192, 8, 512, 5, 4, {0x1E, 0x93, 0x15}, 0xFFDF62, 40, 0x01, 0x01, Box, ">3+4 1=2 2=4 3=6", A, 3,
     false, kKept, "", ""},
    {"ATtiny4313", 4096, 32, 256, 5, 4, {0x1E, 0x92, 0x0D}, 0xFFDF64, 64, 0x08, 0x04, Box, "", A, 3, true, kKept,
     "CKDIV8 CKOUT DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny2313", 2048, 16, 128, 5, 4, {0x1E, 0x91, 0x0A}, 0xFFDF64, 64, 0x08, 0x04, Box, "", A, 3, true, kRecreated,
     "CKDIV8 CKOUT DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny1634", 16384, 16, 256, 5, 4, {0x1E, 0x94, 0x12}, 0xFFDF62, 64, 0x08, 0x04, Box, "", A, 3, true, kKept,
     "CKDIV8 CKOUT DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny167", 16384, 64, 512, 5, 4, {0x1E, 0x94, 0x87}, 0xFFDF62, 40, 0x02, 0x02, Box, ">0+1 >3+3", C, 3, false,
     kKept, "", ""},
    {"ATtiny87", 8192, 64, 512, 5, 4, {0x1E, 0x93, 0x87}, 0xFFDF62, 40, 0x02, 0x02, Box, ">0+1 >3+3", C, 3, true,
     kKept, "", ""},
    {"ATtiny861", 8192, 32, 512, 5, 4, {0x1E, 0x93, 0x0D}, 0xFFDF62, 40, 0x02, 0x02, Box, "", C, 3, true, kRecreated,
     "CKDIV8 CKOUT DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny461", 4096, 32, 256, 5, 4, {0x1E, 0x92, 0x08}, 0xFFDF62, 40, 0x02, 0x02, Box, "", C, 3, true, kRecreated,
     "CKDIV8 CKOUT DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny261", 2048, 16, 128, 5, 4, {0x1E, 0x91, 0x0C}, 0xFFDF62, 40, 0x02, 0x02, Box, "", C, 3, true, kRecreated,
     "CKDIV8 CKOUT DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny26", 2048, 16, 128, 5, 9, {0x1E, 0x91, 0x09}, 0xF7E1, 8, 0x02, 0x02, Box, "", A, 2, true, kRecreated,
     "CKOPT EESAVE PLLCK RSTDISBL", "BOD CKSEL LB SUT"},
    {"ATtiny85", 8192, 32, 512, 5, 4, {0x1E, 0x93, 0x0B}, 0xFFDF62, 32, 0x01, 0x02, Box, "", A, 3, true, kRecreated,
     "CKOUT CKDIV8 DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny45", 4096, 32, 256, 5, 4, {0x1E, 0x92, 0x06}, 0xFFDF62, 32, 0x01, 0x02, Box, "", A, 3, true, kRecreated,
     "CKDIV8 CKOUT DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny25", 2048, 16, 128, 5, 4, {0x1E, 0x91, 0x08}, 0xFFDF62, 32, 0x01, 0x02, Box, "", A, 3, true, kRecreated,
     "CKDIV8 CKOUT DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny84", 8192, 32, 512, 5, 4, {0x1E, 0x93, 0x0C}, 0xFFDF62, 32, 0x01, 0x01, Box, "", A, 3, true, kRecreated,
     "CKDIV8 CKOUT DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny44", 4096, 32, 256, 5, 4, {0x1E, 0x92, 0x07}, 0xFFDF62, 32, 0x01, 0x01, Box, "", A, 3, true, kRecreated,
     "CKDIV8 CKOUT DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny24", 2048, 16, 128, 5, 4, {0x1E, 0x91, 0x0B}, 0xFFDF62, 32, 0x01, 0x01, Box, "", A, 3, true, kRecreated,
     "CKDIV8 CKOUT DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny13", 1024, 16, 64, 5, 4, {0x1E, 0x90, 0x07}, 0xFF6A, 32, 0x01, 0x02, Box, "", A, 2, true, kRecreated,
     "CKDIV8 DWEN EESAVE RSTDISBL SELFPRGEN WDTON", "BOD CKSEL LB SUT"},
    {"ATtiny12", 1024, 0, 64, 4, 7, {0x1E, 0x90, 0x05}, 0x52, 32, 0x01, 0x02, Box, "", B, 1, true, kRecreated,
     "RSTDISBL", "LB BOD CKSEL"},
    {"ATtiny15", 1024, 0, 64, 5, 9, {0x1E, 0x90, 0x06}, 0x5C, 8, 0x01, 0x02, Box, "", B, 1, true, kRecreated,
     "RSTDISBL", "LB BOD CKSEL"},
    {"ATmega328PB", 32768, 64, 1024, 5, 9, {0x1E, 0x95, 0x16}, 0xFFD962, 40, 0x08, 0x01, BoxOrLog, ">0+1 >4+2 R", A, 3,
     false, kKept, "BOOTRST CKDIV8 CKOUT EESAVE DWEN RSTDISBL CFD WDTON", "BLB0 BLB1 BOD BOOTSZ CKSEL LB SUT"},
    {"ATmega324PB", 32768, 64, 1024, 5, 9, {0x1E, 0x95, 0x17}, 0x079962, 40, 0x08, 0x01, BoxOrLog, ">0+1 >4+2 R", A, 3,
     false, kKept, "BOOTRST CKDIV8 CKOUT EESAVE JTAGEN OCDEN CFD WDTON", "BLB0 BLB1 BOD BOOTSZ CKSEL LB SUT"},
    {"ATmega32U4", 32768, 64, 1024, 5, 9, {0x1E, 0x95, 0x87}, 0xF3995E, 40, 0x08, 0x01, BoxOrLog, ">4+3 3=5 2=7 1=2 R S",
     A, 3, false, kKept, "BOOTRST CKDIV8 CKOUT EESAVE JTAGEN OCDEN HWBE WDTON", "BLB0 BLB1 BOD BOOTSZ CKSEL LB SUT"},
    {"ATmega168PB", 16384, 64, 512, 5, 9, {0x1E, 0x94, 0x15}, 0xF9DF62, 40, 0x08, 0x01, BoxOrLog, ">0+1 >4+2", A, 3,
     false, kKept, "BOOTRST CKDIV8 CKOUT EESAVE DWEN RSTDISBL WDTON", "BLB0 BLB1 BOD CKSEL LB SUT"},
    {"ATmega88PB", 8192, 32, 512, 5, 9, {0x1E, 0x93, 0x16}, 0xF9DF62, 40, 0x08, 0x01, BoxOrLog, ">0+1 >4+2", A, 3,
     false, kKept, "BOOTRST CKDIV8 CKOUT EESAVE DWEN RSTDISBL WDTON", "BLB0 BLB1 BOD CKSEL LB SUT"},
    {"ATmega48PB", 4096, 32, 256, 5, 9, {0x1E, 0x92, 0x10}, 0xFFDF62, 40, 0x08, 0x01, BoxOrLog, ">0+1 >4+2", A, 3,
     false, kKept, "SELFPRGEN CKDIV8 CKOUT EESAVE DWEN RSTDISBL WDTON", "BLB0 BLB1 BOD CKSEL LB SUT"},
    {"ATmega328", 32768, 64, 1024, 5, 4, {0x1E, 0x95, 0x14}, 0xFFD962, 48, 0x04, 0x03, BoxOrLog, ">0+1", A, 3, true,
     kKept, "BOOTRST CKDIV8 CKOUT DWEN EESAVE RSTDISBL WDTON", "BLB0 BLB1 BOD BOOTSZ CKSEL LB SUT"},
    {"ATmega8535", 8192, 32, 512, 5, 9, {0x1E, 0x93, 0x08}, 0xD9E1, 8, 0x08, 0x04, BoxOrLog, "", A, 2, true,
     kRecreated, "8535C BOOTRST CKOPT EESAVE WDTON", "BLB0 BLB1 BOD BOOTSZ CKSEL LB SUT"},
    {"ATmega8515", 8192, 32, 512, 5, 9, {0x1E, 0x93, 0x06}, 0xD9E1, 8, 0x08, 0x04, BoxOrLog, "S", A, 2, true,
     kRecreated, "8515C BOOTRST CKOPT EESAVE WDTON", "BLB0 BLB1 BOD BOOTSZ CKSEL LB SUT"},
    {"ATmega644", 65536, 128, 2048, 5, 9, {0x1E, 0x96, 0x09}, 0xFF9962, 40, 0x08, 0x04, BoxOrLog, ">1+4 1=2", A, 3,
     true, kRecreated, "BOOTRST CKDIV8 CKOUT EESAVE JTAGEN OCDEN WDTON", "BLB0 BLB1 BOD BOOTSZ CKSEL LB SUT"},
    {"ATmega2561", 262144, 128, 4096, 5, 9, {0x1E, 0x98, 0x02}, 0xFF9962, 40, 0x08, 0x02, BoxOrLog, ">0+1", A, 3, true,
     kRecreated, "BOOTRST CKDIV8 CKOUT EESAVE JTAGEN OCDEN WDTON", "BLB0 BLB1 BOD BOOTSZ CKSEL LB SUT"},
    {"ATmega2560", 262144, 128, 4096, 5, 9, {0x1E, 0x98, 0x01}, 0xFF9962, 40, 0x08, 0x01, BoxOrLog, ">0+1", A, 3, true,
     kRecreated, "BOOTRST CKDIV8 CKOUT EESAVE JTAGEN OCDEN WDTON", "BLB0 BLB1 BOD BOOTSZ CKSEL LB SUT"},
};

// Splitting on whitespace yields no empty words: a blank text gives an empty list, which is how a
// row says it has no steps or no stored controls. ParseSteps can therefore look at w[0] without a
// length check. The text must not be null.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The notation is R, S, >a+b (above a, add b) or a=b (a becomes b), parted by spaces. Order is
// kept because it decides the result: in ">4+3 3=5 2=7 1=2" a position 1 ends as 2, since 2=7 has
// already been passed, while 1=2 placed first would carry it on to 7. A word with none of the
// known first signs is read as a=b.
std::vector<TPositionStep> ParseSteps(const char* text) {
  std::vector<TPositionStep> steps;
  for (const std::string& w : Words(text)) {
    // R and S carry no numbers, so A and B keep their default 0 for them.
    TPositionStep s;
    if (w == "R") {
      s.What = TPositionStep::BootszReversed;
    } else if (w == "S") {
      s.What = TPositionStep::StartupRefresh;
    } else if (w[0] == '>') {
      s.What = TPositionStep::CkselAbove;
      char* end = nullptr;
      // The first strtol stops at the plus sign and leaves end on it; the second reads the plus as
      // the sign of its own number. From ">1+4" come A = 1 and B = 4.
      s.A = static_cast<int>(std::strtol(w.c_str() + 1, &end, 10));
      s.B = static_cast<int>(std::strtol(end, nullptr, 10));
    } else {
      s.What = TPositionStep::CkselEquals;
      char* end = nullptr;
      s.A = static_cast<int>(std::strtol(w.c_str(), &end, 10));
      // The equals sign has to be stepped over, as strtol cannot start on it and would return 0.
      // From "3=5" come A = 3 and B = 5.
      s.B = static_cast<int>(std::strtol(end + 1, nullptr, 10));
    }
    steps.push_back(s);
  }
  return steps;
}

// Editor is left at nullptr here; Table fills it in once the rows of all sources are together.
TDeviceFormSpec Build(const TRow& r) {
  TDeviceFormSpec s;
  s.Name = r.Name;
  s.CodeSize = r.Code;
  s.PageWords = r.PageWords;
  s.DataSize = r.Data;
  s.CodeWriteWait = r.CodeWait;
  s.DataWriteWait = r.DataWait;
  s.Signature = r.Signature;
  s.DefaultFuse = r.DefaultFuse;
  s.SpiFactor = r.SpiFactor;
  s.ModeByteOld = r.ModeOld;
  s.ModeByteNew = r.ModeNew;
  s.Route = r.Route;
  s.PositionSteps = ParseSteps(r.Steps);
  s.Enable = r.Enable;
  s.FuseBytes = r.FuseBytes;
  // The fuse-byte count alone picks the erase and lock forms. In this table only ATtiny12 and
  // ATtiny15 have one fuse byte; their FuseWait and LockWait then come out as 16 instead of 9. A
  // new row with a count of 1 takes on all of this.
  s.Erase = r.FuseBytes == 1 ? TEraseForm::Reentry : TEraseForm::Standard;
  s.Lock = r.FuseBytes == 1 ? TLockStep::LockInSecondByte : TLockStep::Standard;
  s.LockStepAdded = !r.OwnLockStep;
  // The whole name is compared, so ATmega328PB keeps the short texts; ATmega328P sets the flag in
  // its own function.
  s.LongWriteTexts = s.Name == "ATmega328";
  s.RecreatedAfterTheme = r.Recreated;
  // The row holds bare fuse names, and the component name is built around them: CKDIV8 becomes
  // CheckBox_FuseCKDIV8.Checked. A changed spelling in the row changes the key under which the
  // state is stored.
  for (const std::string& c : Words(r.StoredChecks)) s.StoredProps.push_back("CheckBox_Fuse" + c + ".Checked");
  for (const std::string& c : Words(r.StoredCombos)) {
    // SUT gives two entries, the items first: the restore follows this order, and a selection
    // means nothing until the list it points into is there.
    if (c == "SUT") s.StoredProps.push_back("ComboBox_SUT.Items");
    s.StoredProps.push_back("ComboBox_" + c + ".ItemIndex");
  }
  // The hint caption is kept only along with other states. A row with both texts empty, such as
  // ATtiny441, thus stores nothing at all.
  if (!s.StoredProps.empty()) s.StoredProps.push_back("Label_LockHint.Caption");
  return s;
}

// The programmer main window's first device, kept beside the table's.
TDeviceFormSpec ATmega328P() {
  // Fields not set here keep the defaults of TDeviceFormSpec: enable variant A, the standard erase
  // and lock steps, three fuse bytes and no position steps. Changing one of those defaults changes
  // this device too.
  TDeviceFormSpec s;
  s.Name = "ATmega328P";
  s.CodeSize = 32768;
  s.PageWords = 64;
  s.DataSize = 1024;
  s.CodeWriteWait = 5;
  s.DataWriteWait = 4;
  s.Signature = {0x1E, 0x95, 0x0F};
  s.DefaultFuse = 0xFFD962;
  s.SpiFactor = 48;
  s.ModeByteOld = 4;
  s.ModeByteNew = 3;
  s.Route = TMessageRoute::BoxOrLog;
  s.LongWriteTexts = true;
  s.RecreatedAfterTheme = true;
  s.StoredProps = {"CheckBox_FuseBOOTRST.Checked", "CheckBox_FuseCKDIV8.Checked", "CheckBox_FuseCKOUT.Checked",
                   "CheckBox_FuseDWEN.Checked",    "CheckBox_FuseEESAVE.Checked", "CheckBox_FuseRSTDISBL.Checked",
                   "CheckBox_FuseWDTON.Checked",   "ComboBox_BLB0.ItemIndex",     "ComboBox_BLB1.ItemIndex",
                   "ComboBox_BOD.ItemIndex",       "ComboBox_BOOTSZ.ItemIndex",   "ComboBox_CKSEL.ItemIndex",
                   "ComboBox_LB.ItemIndex",        "ComboBox_SUT.Items",          "ComboBox_SUT.ItemIndex",
                   "Label_LockHint.Caption"};
  return s;
}

// The local static is filled on the first call, and C++ makes other threads wait until that is
// done. The row sources called inside must not come back here through DeviceFormSpecs or
// FindDeviceFormSpec, since entering the initialiser again is undefined. The order of the loops is
// the device-list order.
const std::vector<TDeviceFormSpec>& Table() {
  static const std::vector<TDeviceFormSpec> table = [] {
    std::vector<TDeviceFormSpec> rows;
    for (const TRow& r : kSpecRows) rows.push_back(Build(r));
    rows.push_back(ATmega328P());
    for (TDeviceFormSpec& row : AtmegaDeviceRows()) rows.push_back(std::move(row));
    // The returned vector lives until the loop ends, so its rows can be moved out rather than
    // copied.
    for (TDeviceFormSpec& r : LegacyDeviceRows()) rows.push_back(std::move(r));
    for (TDeviceFormSpec& row : LargeAtmegaRows()) rows.push_back(std::move(row));
    // Stands in for devices without an editor row, so that Editor is never null in a finished
    // record. It is static because the records keep its address after the lambda has returned.
    static const TEditorSpec none;
    for (TDeviceFormSpec& row : rows) {
      row.Editor = FindEditorSpec(row.Name);
      if (!row.Editor) row.Editor = &none;
    }
    return rows;
  }();
  return table;
}

}  // namespace

// One step list serves both the clock-source and the boot-size list, and bootsz tells which of
// them p belongs to. StartupRefresh matches no branch and leaves p as it is.
int ConvertStoredPosition(std::span<const TPositionStep> steps, bool bootsz, int p) {
  for (const TPositionStep& s : steps) {
    if (bootsz) {
      // Mirrors the four positions: 0 and 3 change places, and so do 1 and 2.
      if (s.What == TPositionStep::BootszReversed) p = 3 - p;
      continue;
    }
    // A position of -1 stays -1 whatever numbers the step holds.
    if (p < 0) continue;
    // The threshold is compared with the position as already shifted. With ">0+1 >4+2" a stored 4
    // becomes 5 and then 7, while a stored 3 becomes 4 and stops there, 4 not being above 4.
    if (s.What == TPositionStep::CkselAbove && p > s.A) p += s.B;
    else if (s.What == TPositionStep::CkselEquals && p == s.A) p = s.B;
  }
  return p;
}

std::span<const TDeviceFormSpec> DeviceFormSpecs() { return Table(); }

// The first row of that name wins, so a duplicate in a later source would never be found. The
// pointer leads into the static table; callers do not own it.
const TDeviceFormSpec* FindDeviceFormSpec(std::string_view name) {
  for (const TDeviceFormSpec& s : Table())
    if (s.Name == name) return &s;
  return nullptr;
}

// Opens Build to code outside the unnamed namespace. It does not touch Table, so it can be called
// while the table is still being filled.
TDeviceFormSpec BuildDeviceRow(const TRow& row) { return Build(row); }

}  // namespace qb::programmer
