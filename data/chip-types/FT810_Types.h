/* The record types of the FT810 display library (FT810 and FT811 controllers)
   that the generated C modules of a screen project name: points,
   rectangles and bitmap configurations of the drawing routines, and the
   configuration records of the chip's start-up (display timing, touch,
   GPIO, backlight, interrupts, sound and audio). The C generator copies
   this header into the project folder; the modules include it as
   "FT810_Types.h". */
#ifndef FT810_TYPES_H
#define FT810_TYPES_H

typedef struct tagFT810Point {
  int X, Y;
} TFT810Point;

typedef struct tagFT810Rect {
  int Left, Top, Width, Height;
} TFT810Rect;

typedef struct tagFT810BmpLayout {
  unsigned char Format;
  unsigned int  LineStride;
  unsigned int  Height;
} TFT810BmpLayout;

typedef struct tagFT810BmpSize {
  unsigned int Width, Height;
} TFT810BmpSize;

typedef struct tagFT810BmpConfig {
  long            Source;
  TFT810BmpLayout Layout;
  TFT810BmpSize   Size;
} TFT810BmpConfig;

typedef struct tagFT810ControllerDisplay {
  unsigned int Width, Height;
} TFT810ControllerDisplay;

typedef struct tagFT810Controller {
  TFT810ControllerDisplay Display;
} TFT810Controller;

typedef struct tagFT810Display {
  unsigned long Frequency;
  unsigned char OutRenderMode;
  unsigned int  RenderReadScanLine;
  unsigned char RenderWriteTrigger;
  unsigned int  hCycle, hOffset, hSize, hSync0, hSync1;
  unsigned int  vCycle, vOffset, vSize, vSync0, vSync1;
  unsigned char Rotate180;
  unsigned int  OutBits;
  unsigned char OutDither, OutSwizzle, OutCSpread, PClockPolarity, PClock;
} TFT810Display;

typedef struct tagFT810Touch {
  unsigned char TouchMode, TouchADCMode;
  unsigned int  TouchCharge;
  unsigned char TouchSettle, TouchOversample;
  unsigned int  TouchRZThreshold;
} TFT810Touch;

typedef struct tagFT810TouchTransform {
  long TransformA, TransformB, TransformC, TransformD, TransformE, TransformF;
} TFT810TouchTransform;

typedef struct tagFT810GPIO {
  unsigned int GPIODIR, GPIO;
} TFT810GPIO;

typedef struct tagFT810PWM {
  unsigned int  Freq;
  unsigned char Duty;
} TFT810PWM;

typedef struct tagFT810Interrupt {
  unsigned char Flags, Enable, Mask;
} TFT810Interrupt;

typedef struct tagFT810Sound {
  unsigned char Volume;
  struct {
    unsigned char Effect, Pitch;
  } Tone;
  unsigned char Play;
} TFT810Sound;

typedef struct tagFT810Audio {
  unsigned char Volume;
  unsigned long StartAddress, Length, ReadPtr;
  unsigned int  Frequency;
  unsigned char Format, Loop, Play;
} TFT810Audio;

#endif
