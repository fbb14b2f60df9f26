/* 8-, 16- and 32-bit multiplication, division and remainder, signed and
   unsigned, through the compiler's run-time routines. */
#include <stdint.h>

/* The end of the run: with interrupts off, SLEEP never wakes up, which ends
   the run in both simulators. */
static void finish(void) __attribute__((noreturn));
static void finish(void) {
  __asm__ volatile("cli\n\tsleep");
  for (;;) {
  }
}

volatile uint8_t u8_in[4] = {200, 7, 255, 3};
volatile int8_t s8_in[4] = {-128, 7, -3, 100};
volatile uint16_t u16_in[4] = {65535, 300, 12345, 7};
volatile int16_t s16_in[4] = {-32768, 300, -12345, 7};
volatile uint32_t u32_in[4] = {4000000000UL, 65537UL, 123456789UL, 3UL};
volatile int32_t s32_in[4] = {-2147483647L - 1, 65537L, -123456789L, 3L};
volatile uint32_t sum;

int main(void) {
  uint32_t acc = 0;
  for (uint8_t i = 0; i < 4; i++)
    for (uint8_t j = 0; j < 4; j++) {
      uint8_t a8 = u8_in[i], b8 = u8_in[j];
      int8_t c8 = s8_in[i], d8 = s8_in[j];
      acc += (uint8_t)(a8 * b8) + a8 / b8 + a8 % b8;
      acc += (uint8_t)(c8 * d8) + (uint8_t)(c8 / d8) + (uint8_t)(c8 % d8);
      uint16_t a16 = u16_in[i], b16 = u16_in[j];
      int16_t c16 = s16_in[i], d16 = s16_in[j];
      acc += (uint16_t)(a16 * b16) + a16 / b16 + a16 % b16;
      acc += (uint16_t)(c16 * d16) + (uint16_t)(c16 / d16) + (uint16_t)(c16 % d16);
      acc ^= (uint32_t)a16 * b16;
      acc += (uint32_t)((int32_t)c16 * d16);
      uint32_t a32 = u32_in[i], b32 = u32_in[j];
      int32_t c32 = s32_in[i], d32 = s32_in[j];
      acc += a32 * b32 + a32 / b32 + a32 % b32;
      if (!(c32 == (-2147483647L - 1) && d32 == -1))
        acc += (uint32_t)(c32 * d32) + (uint32_t)(c32 / d32) + (uint32_t)(c32 % d32);
      acc = (acc << 3) | (acc >> 29);
    }
  sum = acc;
  finish();
}
