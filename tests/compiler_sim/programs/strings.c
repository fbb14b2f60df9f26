/* String and memory routines of the C library, and number formatting. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* The end of the run: with interrupts off, SLEEP never wakes up, which ends
   the run in both simulators. */
static void finish(void) __attribute__((noreturn));
static void finish(void) {
  __asm__ volatile("cli\n\tsleep");
  for (;;) {
  }
}

static char a[64], b[64];
volatile int16_t results[10];
volatile char text[40];

int main(void) {
  strcpy(a, "The quick brown fox");
  strcat(a, " jumps over the lazy dog");
  memset(b, '-', 20);
  b[20] = 0;
  memcpy(b + 5, a + 4, 5);
  results[0] = (int16_t)strlen(a);
  results[1] = (int16_t)strcmp(a, b);
  results[2] = (int16_t)(strchr(a, 'z') - a);
  results[3] = (int16_t)(strstr(a, "lazy") - a);
  results[4] = (int16_t)strncmp(a, "The quick", 9);
  results[5] = (int16_t)memcmp(a, b, 4);
  results[6] = (int16_t)(strrchr(a, 'o') - a);
  results[7] = (int16_t)atoi("-12345");
  results[8] = (int16_t)strtol("7fff", 0, 16);
  results[9] = (int16_t)strspn(a, "Teh ");
  char num[16];
  ltoa(-1234567L, num, 10);
  strcpy((char*)text, num);
  utoa(0xBEEF, num, 16);
  strcat((char*)text, num);
  itoa(-42, num, 2);
  strncat((char*)text, num, 12);
  finish();
}
