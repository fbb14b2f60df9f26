/*
 * Lays out the graphics RAM of one screen at a time: static images from address 0 upwards, then
 * the fonts of static objects behind them. Fonts of dynamic objects get a size and a handle but no
 * address from this code. Compute drives it all and must run for a screen before its items or its
 * size are looked up. Items of all computed screens stay in one list, and ScreenStart marks where
 * the current screen's begin, so pictures and fonts are shared within a screen but not between
 * screens. Sums are made in 64 bits and cut to the largest 32-bit value.
 */
#include "designer/generators/ft8xx/gram_layout.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "designer/core/board.h"
#include "designer/core/image_convert.h"
#include "designer/core/picture.h"
#include "designer/generators/gen_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators::ft8xx {

namespace {

// Too large a value becomes the 32-bit maximum instead of wrapping round to a small size that
// would seem to fit.
uint32_t Saturate(uint64_t value) {
  return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(value);
}

// The end of an item; kept in 64 bits so that a huge picture cannot wrap.
uint64_t EndOf(uint32_t address, uint32_t size) { return uint64_t(address) + size; }

// Both tests are needed: PlaceImage uses the image interface without checking it for null.
bool IsImageObject(TCustomDiagramBlock* control) {
  return IsClassOrDerived(control, "TDgrImage") && qb::diagram::query<qb::diagram::IOvImageProperties>(control);
}

// Case is ignored, as in IndexOf, so two spellings of one path or font name count as the same
// resource.
bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return platform::SameText(s, text); });
}

int IndexOf(const std::vector<std::string>& list, const std::string& text) {
  for (size_t i = 0; i < list.size(); ++i)
    if (platform::SameText(list[i], text)) return int(i);
  return -1;
}

}  // namespace

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. The mask is applied again after the
// cut, because the 32-bit maximum is not a multiple of 4; 0xFFFFFFFD gives 0xFFFFFFFC.
uint32_t AlignUp(uint32_t value) {
  const uint64_t aligned = (uint64_t(value) + 3) & ~uint64_t(3);
  return Saturate(aligned) & ~uint32_t(3);
}

TFT800GRamInfoList::TFT800GRamInfoList(const TCodeGeneratorAbstract& generator) : Generator(generator) {}

// Resets the counters of the screen but keeps the items of earlier ones. With a null screen only
// the reset takes place.
void TFT800GRamInfoList::Compute(TatDiagram* screen, const TObjTypeSet& types) {
  StaticSize = 0;
  NextImageAddress = 0;
  ImageFiles.clear();
  ScreenStart = FItems.size();
  if (screen == nullptr) return;
  for (size_t i = 0; i < screen->ControlCount(); ++i) {
    TCustomDiagramBlock* control = screen->Controls(i);
    if (IsImageObject(control) && IsStaticControl(control)) PlaceImage(control);
  }
  FontNames.clear();
  // Fonts can be placed only when the last image is, as they start where the images end.
  NextFontAddress = NextImageAddress;
  // Static types go first, so their fonts take the first handles, and a font already listed when a
  // static object is placed has an address to share.
  for (bool staticPass : {true, false})
    for (int t = 0; t < 48; ++t) {
      if (!types.Has(t) || IsStaticObjType(t) != staticPass) continue;
      for (size_t i = 0; i < screen->ControlCount(); ++i) {
        TCustomDiagramBlock* control = screen->Controls(i);
        if (ObjTypeOfControl(control) != t) continue;
        auto* text = qb::diagram::query<qb::diagram::IOvTextProperty>(control);
        if (text != nullptr && !text->GetSystemFont()) PlaceFont(control, t);
      }
    }
  ScreenSizes[screen] = StaticSize;
  // The size is also stored in the screen's own property, if its class has one that can be set.
  if (const qb::diagram::TPropInfo* p = qb::diagram::FindProperty(screen->ClassInfo(), "StaticResourceSize");
      p != nullptr && p->Set) {
    qb::diagram::TValue value;
    value.Int = StaticSize;
    p->Set(*screen, value);
  }
}

void TFT800GRamInfoList::ReportPicture(const std::string& path, const std::string& owner,
                                       const std::string& why) const {
  Generator.Context().Dialogs().ShowError(
      "Graphics RAM layout",
      "The picture " + path + " of " + owner + " " + why + "; it takes no graphics RAM on its screen.", "");
}

// The result is the space in graphics RAM, not the size of the file, except for JPEG. The pixel
// count comes from the caller; the BMP header supplies the colour depth. A picture that cannot be
// used is reported and counts as 0, so the layout goes on.
uint32_t TFT800GRamInfoList::PictureGRamSize(const std::string& path, int64_t pixels,
                                             const TCustomDiagramBlock* control) const {
  const std::string owner = control != nullptr ? control->Name : std::string();
  const std::string ext = platform::UpperCase(platform::ExtractFileExt(path));
  // The picture the generated program loads: the file's, else the one the
  // widget holds, else the designer's placeholder (the picture arrays take
  // the same).
  TPictureSource source = TPictureSource::None;
  const std::string bytes = WidgetPictureBytes(path, control, source);
  if (ext == ".BMP") {
    qb::designer::TBmpHeader header;
    if (!qb::designer::ReadBmpHeaderBytes(bytes, header)) {
      ReportPicture(path, owner, !bytes.empty() ? "has no BMP header this program reads" : "cannot be read");
      return 0;
    }
    if (header.Width <= 0 || header.Height <= 0) {
      ReportPicture(path, owner, "has no pixels (" + std::to_string(header.Width) + " x " +
                                     std::to_string(header.Height) + ")");
      return 0;
    }
    qb::designer::TBitmap bitmap;
    bitmap.BitCount = header.BitCount;
    bitmap.Palette = header.Palette;
    int bitCount = header.BitCount;
    qb::designer::CheckBitmapPalette(bitmap, nullptr, bitCount, false);
    // For 320 x 240 pixels, n is 76800: 8 bits give 76800 bytes, 16 bits give 153600, and 24 bits
    // give 230400 on FT812 and FT813 but 153600 on other controllers. A negative count is taken as
    // 0.
    const uint64_t n = pixels < 0 ? 0 : uint64_t(pixels);
    switch (bitCount) {
      case 1:
        return Saturate(n / 8);
      case 4:
        return Saturate(n / 2);
      case 8:
        return Saturate(n);
      case 15:
      case 16:
        return Saturate(n * 2);
      case 24:
      case 32: {
        const qb::designer::TBoard* board = TGenerationContext::Board();
        const int type = board != nullptr ? board->GetControllerType() : 0;
        const bool rgb888 = type == qb::designer::_ctFT812 || type == qb::designer::_ctFT813;
        return Saturate(n * (rgb888 ? 3 : 2));
      }
      default:
        return Saturate(n);
    }
  }
  if (ext == ".JPG" || ext == ".JPEG") {
    // A JPEG goes to the chip as its file: its size is the file's.
    int32_t width = 0, height = 0;
    if (!qb::designer::ReadJpegSizeBytes(bytes, width, height)) {
      ReportPicture(path, owner, !bytes.empty() ? "is no JPEG file this program reads" : "cannot be read");
      return 0;
    }
    return Saturate(bytes.size());
  }
  ReportPicture(path, owner,
                ext == ".PNG" ? "is a PNG file, which the FT8xx generator does not support (use BMP or JPEG)"
                              : "is neither a BMP nor a JPEG file");
  return 0;
}

void TFT800GRamInfoList::PlaceImage(TCustomDiagramBlock* control) {
  auto item = std::make_unique<TFT800GRamInfoItem>();
  item->Control = control;
  auto* image = qb::diagram::query<qb::diagram::IOvImageProperties>(control);
  const std::string path = image->GetPicturePath();
  const int64_t pixels = int64_t(image->GetOriginalWidth()) * int64_t(image->GetOriginalHeight());
  item->Size = PictureGRamSize(path, pixels, control);
  // Looks only at this screen's items and passes over font items, whose control could also have a
  // picture. The new item is added at the end, so it cannot find itself.
  const auto same = std::find_if(FItems.begin() + std::ptrdiff_t(ScreenStart), FItems.end(), [&](const auto& other) {
    auto* otherImage = qb::diagram::query<qb::diagram::IOvImageProperties>(other->Control);
    return dynamic_cast<TFontFT800GRamInfoItem*>(other.get()) == nullptr && otherImage != nullptr &&
           platform::SameText(otherImage->GetPicturePath(), path);
  });
  // A repeated picture takes the address of its first use and does not move NextImageAddress. A
  // new one starts at the next multiple of 4: after a 10-byte picture at 0 comes address 12.
  if (Contains(ImageFiles, path) && same != FItems.end()) {
    item->Address = (*same)->Address;
  } else {
    ImageFiles.push_back(path);
    item->Address = AlignUp(NextImageAddress);
    NextImageAddress = Saturate(EndOf(item->Address, item->Size));
  }
  // StaticSize is the highest end reached so far, so a shared picture does not count twice.
  StaticSize = Saturate(std::max<uint64_t>(StaticSize, EndOf(item->Address, item->Size)));
  FItems.push_back(std::move(item));
}

std::string TFT800GRamInfoList::FontNameOf(TCustomDiagramBlock* control) const {
  return Generator.FindFontName(control);
}

// Finds a control that uses the given entry of the font list, searching the screens in order and
// the resource screen last. Null when the entry is out of range or no control has that font.
TCustomDiagramBlock* TFT800GRamInfoList::FontOwner(size_t entry) const {
  if (entry >= Generator.Fonts.Count()) return nullptr;
  const TFontSpec& font = Generator.Fonts.Entries[entry].Font;
  auto search = [&](const TatDiagram* diagram) -> TCustomDiagramBlock* {
    if (diagram == nullptr) return nullptr;
    for (size_t i = 0; i < diagram->ControlCount(); ++i) {
      TCustomDiagramBlock* control = diagram->Controls(i);
      auto* text = qb::diagram::query<qb::diagram::IOvTextProperty>(control);
      if (text != nullptr && TFontSpec::Of(*text).SameFont(font)) return control;
    }
    return nullptr;
  };
  if (const TScreenList* screens = Generator.Screens())
    for (const TatDiagram* screen : *screens)
      if (TCustomDiagramBlock* owner = search(screen)) return owner;
  return search(Generator.ResourceScreen);
}

// Works out the table size from the digits in the font's name and the control's character range. A
// name ending in 11x13 with characters 32 to 126 gives a width rounded up to 16, so 2 bytes x 13
// rows x 95 characters + 152 = 2622.
uint32_t TFT800GRamInfoList::FontGRamSize(TCustomDiagramBlock* control) const {
  auto* text = qb::diagram::query<qb::diagram::IOvTextProperty>(control);
  if (text == nullptr) return 0;
  const std::string name = FontNameOf(control);
  // From the end: the height's digits, one separator, the width's digits.
  std::string digits[2];
  // Anything after the last digit is skipped first. A name without digits leaves both numbers 0,
  // and the result is 152.
  size_t i = name.size();
  while (i > 0 && !(name[i - 1] >= '0' && name[i - 1] <= '9')) --i;
  for (int which = 0; which < 2; ++which) {
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') digits[which].insert(digits[which].begin(), name[--i]);
    if (i == 0) break;
    --i;  // the separator
  }
  // A number that cannot be read (none, or more digits than a size has)
  // counts as 0.
  uint64_t numbers[2] = {0, 0};
  for (int which = 0; which < 2; ++which)
    if (!digits[which].empty() && digits[which].size() <= 6) numbers[which] = std::stoull(digits[which]);
  const uint64_t height = numbers[0];
  // Each row of a character takes whole bytes, so the width goes up to a multiple of 8.
  const uint64_t width = (numbers[1] + 7) / 8 * 8;
  const int first = text->GetStartChar(), last = text->GetEndChar();
  // Both ends of the range count; a range that runs backwards has no characters.
  const uint64_t chars = last >= first ? uint64_t(last - first + 1) : 0;
  return Saturate(width / 8 * height * chars + 152);
}

// Gives the control an item of its own even when the font is shared; sharing shows in equal
// addresses and handles.
void TFT800GRamInfoList::PlaceFont(TCustomDiagramBlock* control, int type) {
  auto item = std::make_unique<TFontFT800GRamInfoItem>();
  item->Control = control;
  item->Size = FontGRamSize(control);
  const std::string name = FontNameOf(control);
  // The largest table any user of the same font needs.
  for (size_t i = 0; i < Generator.Fonts.Count(); ++i) {
    // Controls may use one font with different character ranges. Taking the largest size keeps the
    // next font from starting inside a table that another user needs longer.
    TCustomDiagramBlock* owner = FontOwner(i);
    if (owner == nullptr || qb::diagram::query<qb::diagram::IOvTextProperty>(owner) == nullptr) continue;
    if (!platform::SameText(FontNameOf(owner), name)) continue;
    item->Size = std::max(item->Size, FontGRamSize(owner));
  }
  // Only static types take an address and add to StaticSize. For dynamic types the font name is
  // just listed, to obtain a handle.
  if (IsStaticObjType(type)) {
    const TFT800GRamInfoItem* same = nullptr;
    if (Contains(FontNames, name))
      for (size_t i = ScreenStart; i < FItems.size() && same == nullptr; ++i)
        if (dynamic_cast<TFontFT800GRamInfoItem*>(FItems[i].get()) != nullptr &&
            platform::SameText(FontNameOf(FItems[i]->Control), name))
          same = FItems[i].get();
    if (same != nullptr) {
      item->Address = same->Address;
    } else {
      if (!Contains(FontNames, name)) FontNames.push_back(name);
      item->Address = AlignUp(NextFontAddress);
      NextFontAddress = Saturate(EndOf(item->Address, item->Size));
    }
    StaticSize = Saturate(std::max<uint64_t>(StaticSize, EndOf(item->Address, item->Size)));
  } else if (!Contains(FontNames, name)) {
    FontNames.push_back(name);
  }
  // Handles count from 1 in the order of FontNames, so users of one font on a screen get the same
  // one. Past kMaxFontHandle the handle is 0.
  const uint32_t handle = uint32_t(IndexOf(FontNames, name) + 1);
  item->Handle = handle > kMaxFontHandle ? 0 : handle;
  FItems.push_back(std::move(item));
}

// The list keeps ownership of the item. Null when the control was not placed, for example a
// dynamic image.
const TFT800GRamInfoItem* TFT800GRamInfoList::FindItem(const TCustomDiagramBlock* control) const {
  for (const auto& item : FItems)
    if (item->Control == control) return item.get();
  return nullptr;
}

// Null also when the item found for the control is an image's.
const TFontFT800GRamInfoItem* TFT800GRamInfoList::FindFontItem(const TCustomDiagramBlock* control) const {
  return dynamic_cast<const TFontFT800GRamInfoItem*>(FindItem(control));
}

// A screen that has not been computed gives 0, the same as one without static resources.
uint32_t TFT800GRamInfoList::StaticResourceSize(const TatDiagram* screen) const {
  const auto at = ScreenSizes.find(screen);
  return at == ScreenSizes.end() ? 0 : at->second;
}

}  // namespace qb::generators::ft8xx
