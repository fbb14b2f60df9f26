/* The record types of the FT800 display library (FT800 and FT801 controllers)
   that the generated C modules of a screen project name: points,
   rectangles and bitmap configurations of the drawing routines, and the
   configuration records of the chip's start-up (display timing, touch,
   GPIO, backlight, interrupts, sound and audio). The C generator copies
   this header into the project folder; the modules include it as
   "FT800_Types.h". */
#ifndef FT800_TYPES_H
#define FT800_TYPES_H

typedef struct tagFT800Point {
  int X, Y;
} TFT800Point;

typedef struct tagFT800Rect {
  int Left, Top, Width, Height;
} TFT800Rect;

typedef struct tagFT800BmpLayout {
  unsigned char Format;
  unsigned int  LineStride;
  unsigned int  Height;
} TFT800BmpLayout;

typedef struct tagFT800BmpSize {
  unsigned int Width, Height;
} TFT800BmpSize;

typedef struct tagFT800BmpConfig {
  long            Source;
  TFT800BmpLayout Layout;
  TFT800BmpSize   Size;
} TFT800BmpConfig;

typedef struct tagFT800ControllerDisplay {
  unsigned int Width, Height;
} TFT800ControllerDisplay;

typedef struct tagFT800Controller {
  TFT800ControllerDisplay Display;
} TFT800Controller;

typedef struct tagFT800Display {
  unsigned long Frequency;
  unsigned char OutRenderMode;
  unsigned int  RenderReadScanLine;
  unsigned char RenderWriteTrigger;
  unsigned int  hCycle, hOffset, hSize, hSync0, hSync1;
  unsigned int  vCycle, vOffset, vSize, vSync0, vSync1;
  unsigned char Rotate180;
  unsigned int  OutBits;
  unsigned char OutDither, OutSwizzle, OutCSpread, PClockPolarity, PClock;
} TFT800Display;

typedef struct tagFT800Touch {
  unsigned char TouchMode, TouchADCMode;
  unsigned int  TouchCharge;
  unsigned char TouchSettle, TouchOversample;
  unsigned int  TouchRZThreshold;
} TFT800Touch;

typedef struct tagFT800TouchTransform {
  long TransformA, TransformB, TransformC, TransformD, TransformE, TransformF;
} TFT800TouchTransform;

typedef struct tagFT800GPIO {
  unsigned int GPIODIR, GPIO;
} TFT800GPIO;

typedef struct tagFT800PWM {
  unsigned int  Freq;
  unsigned char Duty;
} TFT800PWM;

typedef struct tagFT800Interrupt {
  unsigned char Flags, Enable, Mask;
} TFT800Interrupt;

typedef struct tagFT800Sound {
  unsigned char Volume;
  struct {
    unsigned char Effect, Pitch;
  } Tone;
  unsigned char Play;
} TFT800Sound;

typedef struct tagFT800Audio {
  unsigned char Volume;
  unsigned long StartAddress, Length, ReadPtr;
  unsigned int  Frequency;
  unsigned char Format, Loop, Play;
} TFT800Audio;

#endif
