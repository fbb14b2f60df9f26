/* CRC-8, CRC-16 (CCITT and Modbus) and CRC-32 over a buffer filled from a
   small pseudo-random generator. */
#include <stdint.h>

/* The end of the run: with interrupts off, SLEEP never wakes up, which ends
   the run in both simulators. */
static void finish(void) __attribute__((noreturn));
static void finish(void) {
  __asm__ volatile("cli\n\tsleep");
  for (;;) {
  }
}

#define N 96
static uint8_t buf[N];
volatile uint8_t crc8_out;
volatile uint16_t crc16_out, modbus_out;
volatile uint32_t crc32_out;

static uint8_t crc8(const uint8_t* p, uint8_t n) {
  uint8_t c = 0;
  while (n--) {
    c ^= *p++;
    for (uint8_t i = 0; i < 8; i++) c = (c & 0x80) ? (uint8_t)((c << 1) ^ 0x07) : (uint8_t)(c << 1);
  }
  return c;
}

static uint16_t crc16_ccitt(const uint8_t* p, uint8_t n) {
  uint16_t c = 0xFFFF;
  while (n--) {
    c ^= (uint16_t)(*p++) << 8;
    for (uint8_t i = 0; i < 8; i++) c = (c & 0x8000) ? (uint16_t)((c << 1) ^ 0x1021) : (uint16_t)(c << 1);
  }
  return c;
}

static uint16_t crc16_modbus(const uint8_t* p, uint8_t n) {
  uint16_t c = 0xFFFF;
  while (n--) {
    c ^= *p++;
    for (uint8_t i = 0; i < 8; i++) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
  }
  return c;
}

static uint32_t crc32(const uint8_t* p, uint8_t n) {
  uint32_t c = 0xFFFFFFFFUL;
  while (n--) {
    c ^= *p++;
    for (uint8_t i = 0; i < 8; i++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320UL : c >> 1;
  }
  return ~c;
}

int main(void) {
  uint16_t seed = 0xACE1;
  for (uint8_t i = 0; i < N; i++) {
    seed = (uint16_t)((seed >> 1) ^ (-(int16_t)(seed & 1) & 0xB400));
    buf[i] = (uint8_t)(seed ^ (seed >> 8));
  }
  crc8_out = crc8(buf, N);
  crc16_out = crc16_ccitt(buf, N);
  modbus_out = crc16_modbus(buf, N);
  crc32_out = crc32(buf, N);
  finish();
}
