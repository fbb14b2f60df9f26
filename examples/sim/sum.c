/* The same computation as examples/sum.qbas, built with avr-gcc so the
   simulator can be shown on its own while the BASIC compiler is still
   growing. The result is left in the global `total`. */
#include <stdint.h>

volatile uint16_t total;

int main(void) {
  uint16_t t = 0;
  for (uint8_t i = 1; i <= 10; ++i) t += i;
  total = t;
  __asm__ volatile("cli\n\tsleep");
  return 0;
}
