/* Single-precision arithmetic, conversions and a few library functions. */
#include <math.h>
#include <stdint.h>

/* The end of the run: with interrupts off, SLEEP never wakes up, which ends
   the run in both simulators. */
static void finish(void) __attribute__((noreturn));
static void finish(void) {
  __asm__ volatile("cli\n\tsleep");
  for (;;) {
  }
}

volatile float in[5] = {3.14159265f, -2.5f, 1.0e-3f, 12345.678f, 0.0f};
volatile float out[8];
volatile int32_t conv[4];

int main(void) {
  float s = 0.0f, p = 1.0f;
  for (uint8_t i = 0; i < 5; i++) {
    float x = in[i];
    s += x * x - x / 3.0f;
    p *= x + 1.5f;
  }
  out[0] = s;
  out[1] = p;
  out[2] = sqrtf(in[3]);
  out[3] = in[0] / in[1];
  out[4] = (float)(int32_t)(in[3] * 100.0f) / 7.0f;
  out[5] = in[2] - in[3];
  out[6] = floorf(in[1]);
  out[7] = (in[0] > in[1]) ? in[0] : in[1];
  conv[0] = (int32_t)(in[3] * 1000.0f);
  conv[1] = (int32_t)in[1];
  conv[2] = (int32_t)(uint16_t)(in[0] * 10000.0f);
  conv[3] = (int32_t)((float)conv[0] / 3.0f);
  finish();
}
