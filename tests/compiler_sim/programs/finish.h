/* Every program ends here: with interrupts off, SLEEP never wakes up, which
   ends the run in both simulators. */
#ifndef FINISH_H
#define FINISH_H
static void finish(void) __attribute__((noreturn));
static void finish(void) {
  __asm__ volatile("cli\n\tsleep");
  for (;;) {
  }
}
#endif
