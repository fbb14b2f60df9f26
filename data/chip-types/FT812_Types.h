/* The record types of the FT812 display library (FT812 and FT813 controllers)
   that the generated C modules of a screen project name: points,
   rectangles and bitmap configurations of the drawing routines, and the
   configuration records of the chip's start-up (display timing, touch,
   GPIO, backlight, interrupts, sound and audio). The C generator copies
   this header into the project folder; the modules include it as
   "FT812_Types.h". */
#ifndef FT812_TYPES_H
#define FT812_TYPES_H

/* The colour type of the FT812 and FT813 records: 24-bit colours. */
typedef unsigned long uintcolor_ft;

typedef struct tagFT812Point {
  int X, Y;
} TFT812Point;

typedef struct tagFT812Rect {
  int Left, Top, Width, Height;
} TFT812Rect;

typedef struct tagFT812BmpLayout {
  unsigned char Format;
  unsigned int  LineStride;
  unsigned int  Height;
} TFT812BmpLayout;

typedef struct tagFT812BmpSize {
  unsigned int Width, Height;
} TFT812BmpSize;

typedef struct tagFT812BmpConfig {
  long            Source;
  TFT812BmpLayout Layout;
  TFT812BmpSize   Size;
} TFT812BmpConfig;

typedef struct tagFT812ControllerDisplay {
  unsigned int Width, Height;
} TFT812ControllerDisplay;

typedef struct tagFT812Controller {
  TFT812ControllerDisplay Display;
} TFT812Controller;

typedef struct tagFT812Display {
  unsigned long Frequency;
  unsigned char OutRenderMode;
  unsigned int  RenderReadScanLine;
  unsigned char RenderWriteTrigger;
  unsigned int  hCycle, hOffset, hSize, hSync0, hSync1;
  unsigned int  vCycle, vOffset, vSize, vSync0, vSync1;
  unsigned char Rotate180;
  unsigned int  OutBits;
  unsigned char OutDither, OutSwizzle, OutCSpread, PClockPolarity, PClock;
} TFT812Display;

typedef struct tagFT812Touch {
  unsigned char TouchMode, TouchADCMode;
  unsigned int  TouchCharge;
  unsigned char TouchSettle, TouchOversample;
  unsigned int  TouchRZThreshold;
} TFT812Touch;

typedef struct tagFT812TouchTransform {
  long TransformA, TransformB, TransformC, TransformD, TransformE, TransformF;
} TFT812TouchTransform;

typedef struct tagFT812GPIO {
  unsigned int GPIODIR, GPIO;
} TFT812GPIO;

typedef struct tagFT812PWM {
  unsigned int  Freq;
  unsigned char Duty;
} TFT812PWM;

typedef struct tagFT812Interrupt {
  unsigned char Flags, Enable, Mask;
} TFT812Interrupt;

typedef struct tagFT812Sound {
  unsigned char Volume;
  struct {
    unsigned char Effect, Pitch;
  } Tone;
  unsigned char Play;
} TFT812Sound;

typedef struct tagFT812Audio {
  unsigned char Volume;
  unsigned long StartAddress, Length, ReadPtr;
  unsigned int  Frequency;
  unsigned char Format, Loop, Play;
} TFT812Audio;

#endif
