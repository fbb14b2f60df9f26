/* The prelude of the avr-gcc checks of the FT8xx C generator's routines:
   what the chip's library and the objects header give the drawing
   routines. Every object record carries the fields any drawing routine
   reads; the record type names, the object type constants and the library
   routines the routines call are declared by the test beside this file
   (c_prelude_names.h). */
#include <string.h>

#define code
#define far

typedef unsigned long TPointer;
typedef struct { void *Obj; unsigned char Type; } TObjInfo;
typedef struct { TObjInfo ActObjInfo; unsigned char Tag; } TTouchStat;
extern TTouchStat TouchS;

typedef struct { int Left, Top, Width, Height; } TRect;

#define QB_CHIP_TYPES(chip)                                                   \
  typedef struct { int X, Y; } T##chip##Point;                                 \
  typedef struct { int Left, Top, Width, Height; } T##chip##Rect;              \
  typedef struct { struct { int Width, Height; } Size; } T##chip##BmpConfig;
QB_CHIP_TYPES(FT800)
QB_CHIP_TYPES(FT810)
QB_CHIP_TYPES(FT812)

enum { taNone, taLeft, taCenter, taRight, taCenterX, taCenterY, taRightX };

#define QB_CHIP_CONSTANTS(chip)                                               \
  enum {                                                                       \
    _##chip##_BRUSH_STYLE_SOLID = 1, _##chip##_BRUSH_GR_NONE = 0,              \
    _##chip##_BRUSH_GR_BOTTOM_TO_TOP = 2, _##chip##_BITMAP_FORMAT_JPEG = 9,    \
    _##chip##_CP_DRAW_OPT_FLAT = 256, _##chip##_CP_DRAW_OPT_CENTER = 1536,     \
    _##chip##_CP_DRAW_OPT_CENTERX = 512, _##chip##_CP_DRAW_OPT_CENTERY = 1024, \
    _##chip##_CP_DRAW_OPT_RIGHTX = 2048, _##chip##_CP_DRAW_OPT_NOBACK = 4096,  \
    _##chip##_CP_DRAW_OPT_NOTICKS = 8192, _##chip##_CP_DRAW_OPT_NOPTR = 16384, \
    _##chip##_CP_DRAW_OPT_NOSECS = 32768, _##chip##_CP_DRAW_OPT_SIGNED = 256   \
  };
QB_CHIP_CONSTANTS(FT800)

/* The fields of every object record. */
#define QB_OBJECT_FIELDS                                                      \
  unsigned char Visible, Tag, Opacity, Pen_Width, Gradient, TextAlign;         \
  unsigned char FontHandle, Checked, Smooth, Show_Position, Show_Percentage;   \
  unsigned char Flat, NoBackground, TicksVisible, HandsVisible, SecsVisible;   \
  unsigned char NoPointer, AutoSize, Signed, Text_Length, State, Style, Scale; \
  unsigned char Picture_Type;                                                  \
  int Left, Top, Width, Height, Radius, Corner_Radius;                         \
  int First_Point_X, First_Point_Y, Second_Point_X, Second_Point_Y;            \
  unsigned int Color, ColorTo, Press_Color, Press_ColorTo, Pen_Color;          \
  unsigned int Font_Color, Background_Color, Thumb_Color, Blend_Color;         \
  unsigned int Position, Min, Max, Hour, Sec, Major, Minor, Range, Value;      \
  unsigned int Size, RotationCenterLeft, RotationCenterTop, RotationAngle;     \
  float ScaleX, ScaleY;                                                        \
  unsigned long FontName, Source, Picture_Name;                                \
  char *Caption, *StateOFF_Caption, *StateON_Caption;
