// The driver's graphics-RAM loading: the routines that copy the pictures
// and custom fonts of the screen being shown into the chip's graphics RAM.
// Static resources (of constant objects) sit at the addresses the layout
// gave them; dynamic ones (of RAM objects) are allocated at run time from
// the screen's DynResStart upwards, each picture or font once.
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators::ft8xx {

using S = std::string;

namespace {

// The types whose load block goes by Picture_Name; the other types that get a block go by
// FontName.
bool IsPictureType(int t) { return t == 7 || t == 8 || t == 35; }

}  // namespace

// Sorts the layout's object types into the sets that decide which routines and loops are written.
// A type is either static or dynamic here, not both. Clear and Dynamic end up with the same types,
// so ClearDynObjSource is written exactly when the load routine calls it; a change to one
// condition has to be made in the other.
TFt8xxResourceSets TCodeGeneratorFT800_Basic::ResourceSets() const {
  TFt8xxResourceSets r;
  r.G = LayoutObjectTypes();
  for (int t = 1; t < 48; ++t) {
    if (!r.G.Has(t)) continue;
    if (t == 7 || t == 35) r.Images.Include(t);
    // NoGRamFonts is not considered here; AddSetIdenticalFontSources tests it on its own.
    if (t != 7 && t != 8 && t != 35 && t != 36 && !IsStaticObjTypeByName(t)) r.Fonts.Include(t);
    const bool staticType = IsStaticObjTypeByName(t);
    if (!staticType && !(NoGRamFonts && t != 7 && t != 35 && t != 36)) r.Clear.Include(t);
    if (staticType) {
      // Without fonts in graphics RAM, type 8 is the only static type left to load.
      if (t == 8 || !NoGRamFonts) r.Static.Include(t);
    } else if (t == 7 || t == 35 || t == 36) {
      r.Dynamic.Include(t);
    } else if (!NoGRamFonts) {
      r.Dynamic.Include(t);
      r.DynamicFonts = true;
    }
  }
  return r;
}

namespace {

// Tells whether a set holds more than the one skipped type. Callers skip 36, which has no clear or
// load loop of its own: a set of 36 alone needs neither ClearDynObjSource nor the BeginLoad and
// EndLoad pair.
bool HasOtherThan(const TObjTypeSet& set, int skipped) {
  for (int t = 1; t < 48; ++t)
    if (set.Has(t) && t != skipped) return true;
  return false;
}

TObjTypeSet Union(const TObjTypeSet& a, const TObjTypeSet& b) {
  TObjTypeSet u;
  for (int t = 1; t < 48; ++t)
    if (a.Has(t) || b.Has(t)) u.Include(t);
  return u;
}

}  // namespace

// Writes the routine that hands a loaded picture's address to the screen's other objects with the
// same picture. Names are compared as pointers, not as text. If three objects share a picture, the
// first one's load fills in Source for all three, and the later two then fail the "Source = -1"
// test and are not loaded again.
void TCodeGeneratorFT800_Basic::AddSetIdenticalImageSources(TStringList& l) {
  const TFt8xxResourceSets r = ResourceSets();
  if (r.Images.Empty()) return;
  const S P = ScreenPrefix();
  l.emplace_back();
  if (ExtSuffix() == "Ext")
    l.push_back("sub procedure SetIdenticalImageSources(dim APictureName as TPointer, dim ASource as longword)");
  else
    l.push_back("sub procedure SetIdenticalImageSources(dim APictureName as ^" + CodeMemoryQualifier(olBasic) +
                " byte" + ", dim ASource as longword)");
  l.push_back("  dim i as byte");
  AddObjectPointerDeclarations(l, r.Images, true);
  for (int t : {7, 35}) {
    if (!r.Images.Has(t)) continue;
    const S p = "p" + ObjTypeShortName(t);
    l.insert(l.end(), {"", "  ' " + ObjTypeShortName(t), "  i    = " + P + ObjTypeArrayName(t) + "Count",
                       "  ptrO = " + P + ObjTypeArrayName(t), "  while (i)",
                       "    " + p + " = " + ObjTypeRecordName(t) + "Ptr(ptrO^)",
                       "    if (" + p + "^.Picture_Name = APictureName) then", "      " + p + "^.Source = ASource",
                       "    end if", "    Inc(ptrO)", "    Dec(i)", "  wend"});
  }
  l.push_back("end sub");
}

// The font counterpart of SetIdenticalImageSources. It sets Source on every listed object with the
// same FontName, whatever its FontHandle; the limit on handles is tested only in the load block.
void TCodeGeneratorFT800_Basic::AddSetIdenticalFontSources(TStringList& l) {
  const TFt8xxResourceSets r = ResourceSets();
  if (NoGRamFonts || r.Fonts.Empty()) return;
  const S P = ScreenPrefix();
  l.emplace_back();
  if (ExtSuffix() == "Ext")
    l.push_back("sub procedure SetIdenticalFontSources(dim AFontName as TPointer, dim ASource as longword)");
  else
    l.push_back("sub procedure SetIdenticalFontSources( dim AFontName as ^" + CodeMemoryQualifier(olBasic) +
                " byte, dim ASource as longword)");
  l.push_back("  dim i as byte");
  AddObjectPointerDeclarations(l, r.Fonts, true);
  for (int t = 1; t < 48; ++t) {
    if (!r.Fonts.Has(t)) continue;
    const S p = "p" + ObjTypeShortName(t);
    l.insert(l.end(), {"", "  ' " + ObjTypeShortName(t), "  i    = " + P + ObjTypeArrayName(t) + "Count",
                       "  ptrO = " + P + ObjTypeArrayName(t), "  while (i)", "    dec(i)",
                       "    " + p + " = " + ObjTypeRecordName(t) + "Ptr(ptrO^)",
                       "    if (" + p + "^.FontName = AFontName) then", "      " + p + "^.Source = ASource",
                       "    end if", "    inc(ptrO)", "  wend"});
  }
  l.push_back("end sub");
}

// Writes the routine that resets Source to -1, the mark for "not loaded". The dynamic load blocks
// load only objects with that mark, so without the reset an object would keep the address from an
// earlier load.
void TCodeGeneratorFT800_Basic::AddClearDynObjSource(TStringList& l) {
  const TFt8xxResourceSets r = ResourceSets();
  if (!HasOtherThan(r.Clear, 36)) return;
  const S P = ScreenPrefix();
  l.insert(l.end(), {"", "sub procedure ClearDynObjSource()", " dim i as byte"});
  AddObjectPointerDeclarations(l, r.Clear, true);
  for (int t = 1; t < 48; ++t) {
    // The same three types for which AddLoadBlock writes nothing. Type 36 gets its Source directly
    // in the load routine.
    if (!r.Clear.Has(t) || t == 24 || t == 34 || t == 36) continue;
    const S p = "p" + ObjTypeShortName(t);
    l.insert(l.end(), {"", "  ' " + ObjTypeShortName(t), "  i    = " + P + ObjTypeArrayName(t) + "Count",
                       "  ptrO = " + P + ObjTypeArrayName(t), "  while (i)",
                       "    " + p + " = " + ObjTypeRecordName(t) + "Ptr(ptrO^)", "    " + p + "^.Source = -1",
                       "    Inc(ptrO)", "    Dec(i)", "  wend"});
  }
  l.push_back("end sub");
}

// Writes the loop that loads one object type. Static objects already hold their address and load
// when it lies above currSource; dynamic ones load when Source is -1 and then store the address
// returned. The written code relies on `i`, `currSource` and the object pointers declared by
// AddLoadCurrentScreenResToGRAM.
void TCodeGeneratorFT800_Basic::AddLoadBlock(TStringList& l, int t, bool dynamicFonts) {
  if (t == 24 || t == 34 || t == 36) return;
  const bool staticType = IsStaticObjTypeByName(t);
  const bool wide = Is32BitArchitecture();
  // Static arrays are walked with a pointer of their own, except on 32-bit targets, where the
  // common ptrO serves and the array is cast to TPointer.
  const S ptr = staticType && !wide ? "ptrCO" : "ptrO";
  const S P = ScreenPrefix(), c = FTChipName, ext = ExtSuffix();
  const S p = "p" + ObjTypeShortName(t);
  l.insert(l.end(), {"", "    ' " + ObjTypeShortName(t), "    i    = " + P + ObjTypeArrayName(t) + "Count"});
  if (staticType && wide)
    l.push_back("    " + ptr + " = TPointer(" + P + ObjTypeArrayName(t) + ")");
  else
    l.push_back("    " + ptr + " = " + P + ObjTypeArrayName(t));
  l.insert(l.end(), {"    while (i)", "      " + p + " = " + ObjTypeRecordName(t) + "Ptr(" + ptr + "^)"});
  if (IsPictureType(t)) {
    if (t == 8) {
      // currSource carries the result of the last load, so a second object with that same address
      // is skipped. The test also skips lower addresses, which makes the order of the static
      // blocks matter.
      l.insert(l.end(), {"      if (" + p + "^.Source > currSource) then",
                         "        currSource = " + c + "_RES_LoadBitmapAddr" + ext + "(" + p + "^.Source, " + p +
                             "^.Picture_Name)"});
    } else {
      l.insert(l.end(), {"      if (" + p + "^.Source = -1) then",
                         "        currSource = " + c + "_RES_LoadBitmap" + ext + "(" + p + "^.Picture_Name)",
                         "        " + p + "^.Source = currSource"});
    }
    // Stands inside the "if", so it runs only after a load. Static pictures call it too: a dynamic
    // object with the same picture takes over the static address and needs no load.
    if (UsedTypes.Has(7) || UsedTypes.Has(35))
      l.push_back("        SetIdenticalImageSources(" + p + "^.Picture_Name, currSource)");
    l.push_back("      end if");
  } else {
    // Objects with a FontHandle of 16 or more load nothing and keep their Source.
    l.push_back("      if (" + p + "^.FontHandle < 16) then");
    if (staticType) {
      l.insert(l.end(), {"        if (" + p + "^.Source > currSource) then",
                         "          currSource = " + c + "_RES_LoadFontAddr" + ext + "(" + p + "^.Source, " + p +
                             "^.FontName)"});
    } else {
      l.insert(l.end(), {"        if (" + p + "^.Source = -1) then",
                         "          currSource = " + c + "_RES_LoadFont" + ext + "(" + p + "^.FontName)",
                         "          " + p + "^.Source = currSource"});
    }
    if (dynamicFonts) l.push_back("          SetIdenticalFontSources(" + p + "^.FontName, currSource)");
    l.insert(l.end(), {"        end if", "      end if"});
  }
  l.insert(l.end(), {"      Inc(" + ptr + ")", "      Dec(i)", "    wend"});
}

// Writes the routine that fills graphics RAM for the current screen. The parts follow in a fixed
// order: clear the dynamic addresses, load static resources, reserve the sketches' memory, load
// dynamic resources. The flags in loadOptions choose between the static and dynamic parts at run
// time.
void TCodeGeneratorFT800_Basic::AddLoadCurrentScreenResToGRAM(TStringList& l) {
  const TFt8xxResourceSets r = ResourceSets();
  if (r.Static.Empty() && r.Dynamic.Empty()) return;
  const S P = ScreenPrefix(), c = FTChipName;
  l.insert(l.end(), {"", "sub procedure LoadCurrentScreenResToGRAM(dim loadOptions as byte)", "  dim i as byte",
                     "  dim currSource as longint", "  dim tmpDynResStart as longword"});
  AddObjectPointerDeclarations(l, Union(r.Static, r.Dynamic), true);
  if (UsedTypes.Has(36))
    l.insert(l.end(), {"  bmpCfg     as T" + c + "BmpConfig", "  eveSketchRawBmpSize as longword"});
  // Starts below the first static address, so a resource at address 0 still passes the "Source >
  // currSource" test.
  l.insert(l.end(), {"", "  currSource = -1"});
  const bool dynamicLoads = HasOtherThan(r.Dynamic, 36);
  // The reset has to precede the static part, which may already give dynamic objects the address
  // of a shared picture or font; clearing later would wipe those and load them twice.
  if (dynamicLoads)
    l.insert(l.end(), {"", "  ' clear dynamic resource addresses first, if necessary",
                       "  if (loadOptions and PNRA_LOAD_RES_DYNAMIC) then", "    ClearDynObjSource()", "  end if"});
  if (!r.Static.Empty()) {
    l.insert(l.end(), {"", "  ' static resources are allocated by PNRA tool,", "  ' starting from address 0 in G Ram",
                       "  if (loadOptions and PNRA_LOAD_RES_STATIC) then"});
    // Type 8 goes first because currSource runs on from block to block: once a higher address is
    // loaded, a picture below it would be skipped.
    if (r.Static.Has(8)) AddLoadBlock(l, 8, r.DynamicFonts);
    for (int t = 1; t < 48; ++t)
      if (r.Static.Has(t) && t != 8) AddLoadBlock(l, t, r.DynamicFonts);
    l.push_back("  end if");
  }
  if (!r.Dynamic.Empty()) {
    l.insert(l.end(), {"", "  ' dynamic resources allocation", "  if (loadOptions and PNRA_LOAD_RES_DYNAMIC) then", "",
                       "    tmpDynResStart = " + P + "DynResStart"});
    // Sketches take the start of the dynamic area, and BeginLoad gets what follows. With
    // DynResStart 1000 and sketches of 500 and 300 bytes, their sources are 1000 and 1500 and
    // loading begins at 1800. The longword cast makes the size a 32-bit product, as 960 * 272 =
    // 261120 does not fit in 16 bits.
    if (UsedTypes.Has(36))
      l.insert(l.end(), {"",
                         "    i  = " + P + "EveSketchesCount",
                         "    ptrO = " + P + "EveSketches",
                         "    while (i)",
                         "      pEveSketch = TEveSketchPtr(ptrO^)",
                         "      pEveSketch^.Source = tmpDynResStart",
                         "",
                         "      GetEveSketchBmpCfg(pEveSketch, 0, 0, @bmpCfg)",
                         "      eveSketchRawBmpSize = longword(bmpCfg.Layout.LineStride) * bmpCfg.Layout.Height",
                         "",
                         "      tmpDynResStart = tmpDynResStart + eveSketchRawBmpSize",
                         "",
                         "      " + c + "_CP_BeginUpdate()",
                         "      " + c + "_CP_CmdMemZero(pEveSketch^.Source, eveSketchRawBmpSize)",
                         "      " + c + "_CP_EndUpdate()",
                         "",
                         "      Inc(ptrO)",
                         "      Dec(i)",
                         "    wend",
                         ""});
    if (dynamicLoads) {
      // A nonzero result leaves the routine at once, without EndLoad; the objects not yet loaded
      // keep their Source of -1.
      l.insert(l.end(), {"    if (" + c + "_RES_BeginLoad(tmpDynResStart)) then", "      exit", "    end if"});
      if (r.Dynamic.Has(7)) AddLoadBlock(l, 7, r.DynamicFonts);
      if (r.Dynamic.Has(35)) AddLoadBlock(l, 35, r.DynamicFonts);
      for (int t = 1; t < 48; ++t)
        if (r.Dynamic.Has(t) && t != 7 && t != 35) AddLoadBlock(l, t, r.DynamicFonts);
      l.insert(l.end(), {"", "    " + c + "_RES_EndLoad()"});
    }
    l.push_back("  end if");
  }
  l.push_back("end sub");
}

// The helpers come before the load routine that calls them. Each step may write nothing when its
// sets are empty.
void TCodeGeneratorFT800_Basic::AddResourceLoading(TStringList& l) {
  AddSetIdenticalImageSources(l);
  AddSetIdenticalFontSources(l);
  AddClearDynObjSource(l);
  AddLoadCurrentScreenResToGRAM(l);
}

}  // namespace qb::generators::ft8xx
