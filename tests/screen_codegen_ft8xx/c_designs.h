// Three designs of the FT8xx C tests and a generation of their C set: a
// project of constant screens on FT800, one of RAM screens only on FT813
// and a mixed one with every widget type on FT810. The chip types headers
// are read from the build tree's IDE folder (its "Resources/").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "designer/diagram/capabilities.h"
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/dgr_progress_bar.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "platform/user_folders.h"
#include "tests/screen_codegen_ft8xx/c_fixture.h"

namespace qb::generators::test {

struct TCDesign {
  const char* Name;
  const char* Chip;
  std::function<void(TFt8xxCFixture&)> Build;
  TStringList Handlers;
};

inline qb::widgets::TDgrButton& RealButton(TatDiagram& screen, const std::string& name, const std::string& caption,
                                           bool isStatic) {
  auto& b = static_cast<qb::widgets::TDgrButton&>(screen.AddControl(std::make_unique<qb::widgets::TDgrButton>()));
  b.Name = name;
  b.SetStatic(isStatic);
  query<IOvTextProperty>(&b)->SetCaption(caption);
  return b;
}

inline std::vector<TCDesign> CDesigns() {
  return {
      {"constant screens on FT800", "FT800",
       [](TFt8xxCFixture& f) {
         auto& main = f.AddScreen("Main", true);
         main.StartScreen = true;
         auto& other = f.AddScreen("Other", true);
         auto& ok = RealButton(main, "OkButton", "OK", true);
         query<IOvEventsProperty>(&ok)->SetOnClick("OkButtonClick");
         f.AddText(main, "Label1", 6, "DejaVu Sans", 12, 65, 70);
         f.AddWidget(other, "Box1", 14);
         qb::test::WriteAll(f.Folder / "logo.bmp", BmpBytes(16, 4, 1, {0x000000, 0xFFFFFF}));
         f.AddImage(other, "Logo", f.Folder / "logo.bmp", 16, 4);
       },
       {"OkButtonClick"}},
      {"RAM screens only on FT813", "FT813",
       [](TFt8xxCFixture& f) {
         auto& main = f.AddScreen("Main");
         main.StartScreen = true;
         auto& b = RealButton(main, "Button1", "Go", false);
         query<IOvEventsProperty>(&b)->SetOnPress("Button1Press");
         f.AddText(main, "Text1", 41, "DejaVu Sans", 10, 48, 57);
         f.AddWidget(main, "Gauge1", 26);
         f.AddWidget(main, "Spinner1", 34);
         auto& bar = static_cast<qb::widgets::TDgrProgressBar&>(
             main.AddControl(std::make_unique<qb::widgets::TDgrProgressBar>()));
         bar.Name = "Bar1";
         bar.SetShowPercentage(true);
         bar.SetMaxPos(100);
         query<IOvTextProperty>(&bar)->SetCaption("50%");
       },
       {"Button1Press"}},
      {"mixed screens with every widget type on FT810", "FT810",
       [](TFt8xxCFixture& f) {
         auto& s = f.AddScreen("Constant", true);
         s.StartScreen = true;
         auto& d = f.AddScreen("Ram", false);
         for (int t = 1; t <= 44; ++t) {
           auto& screen = IsStaticObjType(t) ? s : d;
           // Pictures come below; a screen saver needs a picture of its own.
           if (t == 7 || t == 8 || t == 35) continue;
           if (ft8xx::WidgetCapabilities(ObjTypeClass(t)) & ft8xx::wcText)
             f.AddText(screen, "W" + std::to_string(t), t, "DejaVu Sans", 10, 65, 66);
           else
             f.AddWidget(screen, "W" + std::to_string(t), t);
         }
         qb::test::WriteAll(f.Folder / "photo.bmp", BmpBytes(4, 4, 24));
         f.AddImage(s, "Bmp", f.Folder / "photo.bmp", 4, 4);
         f.AddImage(d, "RamBmp", f.Folder / "photo.bmp", 4, 4, false);
       },
       {}},
  };
}

// The IDE folder of the build tree for the copy of the chip types header,
// for the life of the object.
struct TBuildIdeFolder {
  TBuildIdeFolder() { qb::platform::SetIdeFolder(QB_COMPILER_DIR); }
  ~TBuildIdeFolder() { qb::platform::SetIdeFolder(""); }
};

}  // namespace qb::generators::test
