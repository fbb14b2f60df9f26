// The rows of the large ATmega group. All twelve share the write waits 5
// and 9, the default fuse word 0xFF9962, the SPI timing factor 40, the mode
// byte 08 on firmware up to 2.7.10.0, the reset 06 00 between enable tries,
// the standard erase and three fuse bytes; they differ in their memories,
// signature, mode byte on newer firmware, the conversion of clock sources
// the IDE stored, whether a theme change creates the form anew, and whether
// the form has RSTDISBL among its stored boxes.
#include "programmer/core/forms/forms_large.h"

namespace qb::programmer {

namespace {

struct TLargeRow {
  const char* Name;
  std::uint32_t Code;
  std::uint16_t PageWords;
  std::uint32_t Data;
  std::array<std::uint8_t, 3> Signature;
  std::uint8_t Mode;  // above firmware 2.7.10.0
  // Clock sources stored by the IDE: 1 above 1 gains 4, then 1 becomes 2;
  // 2 above 0 gains 1; 0 taken as stored.
  int Reload;
  bool Recreated;  // a theme change creates the form anew
  bool Rstdisbl;   // control set I: the ATmega325 family
};

constexpr TLargeRow kLargeRows[] = {
    {"ATmega1284P", 131072, 128, 4096, {0x1E, 0x97, 0x05}, 4, 1, false, false},
    {"ATmega1284", 131072, 128, 4096, {0x1E, 0x97, 0x06}, 4, 1, false, false},
    {"ATmega1281", 131072, 128, 4096, {0x1E, 0x97, 0x04}, 2, 2, true, false},
    {"ATmega1280", 131072, 128, 4096, {0x1E, 0x97, 0x03}, 1, 2, true, false},
    {"ATmega640", 65536, 128, 4096, {0x1E, 0x96, 0x08}, 1, 0, true, false},
    {"ATmega3250P", 32768, 64, 1024, {0x1E, 0x95, 0x0E}, 5, 1, true, true},
    {"ATmega325P", 32768, 64, 1024, {0x1E, 0x95, 0x0D}, 2, 1, true, true},
    {"ATmega6450", 65536, 128, 2048, {0x1E, 0x96, 0x06}, 1, 1, true, true},
    {"ATmega645", 65536, 128, 2048, {0x1E, 0x96, 0x05}, 2, 1, true, true},
    {"ATmega3250", 32768, 64, 1024, {0x1E, 0x95, 0x06}, 5, 1, true, true},
    {"ATmega325", 32768, 64, 1024, {0x1E, 0x95, 0x05}, 2, 1, true, true},
    {"ATmega165P", 16384, 64, 512, {0x1E, 0x94, 0x07}, 2, 1, true, false},
};

}  // namespace

std::vector<TDeviceFormSpec> LargeAtmegaRows() {
  std::vector<TDeviceFormSpec> rows;
  for (const TLargeRow& r : kLargeRows) {
    TDeviceFormSpec s;
    s.Name = r.Name;
    s.CodeSize = r.Code;
    s.PageWords = r.PageWords;
    s.DataSize = r.Data;
    s.CodeWriteWait = 5;
    s.DataWriteWait = 9;
    s.Signature = r.Signature;
    s.DefaultFuse = 0xFF9962;
    s.SpiFactor = 40;
    s.ModeByteOld = 0x08;
    s.ModeByteNew = r.Mode;
    s.Route = TMessageRoute::BoxOrLog;
    if (r.Reload == 1)
      s.PositionSteps = {{TPositionStep::CkselAbove, 1, 4}, {TPositionStep::CkselEquals, 1, 2}};
    else if (r.Reload == 2)
      s.PositionSteps = {{TPositionStep::CkselAbove, 0, 1}};
    s.RecreatedAfterTheme = r.Recreated;
    for (const char* box : {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "OCDEN", "RSTDISBL", "WDTON"})
      if (r.Rstdisbl || std::string_view(box) != "RSTDISBL")
        s.StoredProps.push_back(std::string("CheckBox_Fuse") + box + ".Checked");
    for (const char* list : {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB"})
      s.StoredProps.push_back(std::string("ComboBox_") + list + ".ItemIndex");
    s.StoredProps.insert(s.StoredProps.end(),
                         {"ComboBox_SUT.Items", "ComboBox_SUT.ItemIndex", "Label_LockHint.Caption"});
    rows.push_back(std::move(s));
  }
  return rows;
}

}  // namespace qb::programmer
