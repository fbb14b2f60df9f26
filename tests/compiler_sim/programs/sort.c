/* Insertion sort of bytes, shell sort of signed words and qsort from the C
   library on longs, then a check that each result is ordered. */
#include <stdint.h>
#include <stdlib.h>

/* The end of the run: with interrupts off, SLEEP never wakes up, which ends
   the run in both simulators. */
static void finish(void) __attribute__((noreturn));
static void finish(void) {
  __asm__ volatile("cli\n\tsleep");
  for (;;) {
  }
}

#define N 40
static uint8_t a8[N];
static int16_t a16[N];
static int32_t a32[24];
volatile uint8_t ordered;

static int cmp32(const void* x, const void* y) {
  int32_t a = *(const int32_t*)x, b = *(const int32_t*)y;
  return a < b ? -1 : a > b;
}

int main(void) {
  uint32_t s = 12345;
  for (uint8_t i = 0; i < N; i++) {
    s = s * 1103515245UL + 12345;
    a8[i] = (uint8_t)(s >> 16);
    a16[i] = (int16_t)(s >> 8);
  }
  for (uint8_t i = 0; i < 24; i++) {
    s = s * 1103515245UL + 12345;
    a32[i] = (int32_t)s;
  }
  for (uint8_t i = 1; i < N; i++) {
    uint8_t v = a8[i];
    int8_t j = (int8_t)(i - 1);
    while (j >= 0 && a8[j] > v) {
      a8[j + 1] = a8[j];
      j--;
    }
    a8[j + 1] = v;
  }
  for (uint8_t gap = N / 2; gap > 0; gap /= 2)
    for (uint8_t i = gap; i < N; i++) {
      int16_t v = a16[i];
      uint8_t j = i;
      for (; j >= gap && a16[j - gap] > v; j -= gap) a16[j] = a16[j - gap];
      a16[j] = v;
    }
  qsort(a32, 24, sizeof a32[0], cmp32);
  uint8_t ok = 1;
  for (uint8_t i = 1; i < N; i++) {
    if (a8[i - 1] > a8[i]) ok = 0;
    if (a16[i - 1] > a16[i]) ok = 0;
  }
  for (uint8_t i = 1; i < 24; i++)
    if (a32[i - 1] > a32[i]) ok = 0;
  ordered = ok;
  finish();
}
