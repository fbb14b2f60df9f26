// The audio block of a screen: the object for sound output, a fixed 30 by
// 30 block that shows the program's picture "AUDIO_IMG" (a speaker) and
// carries the size of its sound buffer. It answers no capability, has no
// handler names, sounds or legacy twin, and is neither on the palette nor a
// class a screen file may name: the generators make it from its object
// type.
#pragma once

#include <cstdint>

#include "designer/widgets/widget_base.h"

namespace qb::widgets {

class TDgrAudio : public TWidget<TCustomDiagramBlock> {
 public:
  // Reads the picture; EResNotFound when the program has no "AUDIO_IMG"
  // (no block is made).
  TDgrAudio();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return qb::designer::_otAudio; }
  // {BufferSize}; no capability hands it out.
  const TObjectPropertySet& PropertySet() const { return FPropertySet; }

  uint16_t BufferSize = 5000;  // bytes of the sound buffer, handed to the generated code
};

}  // namespace qb::widgets
