/* A stand-in for the programs the IDE starts, for the build tests.
 * QB_FAKE_RECORD names a file that gets the current folder and then every
 * argument, one per line (with QB_FAKE_RECORD_DIR set instead, the file is
 * that folder's "<program name>.txt", so two fakes keep apart); when QB_FAKE_COPY names a file, its content follows
 * after a line "--copy--". When QB_FAKE_SCRIPT names a file, its pieces are
 * written to standard output with a pause after each: the file is a row of
 * records, a four-byte little-endian length followed by that many bytes.
 * QB_FAKE_STDERR is written to standard error, and QB_FAKE_EXIT is the exit
 * status when set (else 0, or 3 after a script). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void record(int argc, char** argv) {
  const char* name = getenv("QB_FAKE_RECORD");
  char byProgram[4096];
  const char* dir = getenv("QB_FAKE_RECORD_DIR");
  if (dir != NULL) {
    const char* base = strrchr(argv[0], '/');
    snprintf(byProgram, sizeof byProgram, "%s/%s.txt", dir, base ? base + 1 : argv[0]);
    name = byProgram;
  }
  if (name == NULL) return;
  char tmp[4200];
  snprintf(tmp, sizeof tmp, "%s.part", name);
  FILE* out = fopen(tmp, "wb");
  if (out == NULL) return;
  char cwd[4096];
  fprintf(out, "%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  for (int i = 1; i < argc; ++i) fprintf(out, "%s\n", argv[i]);
  const char* copy = getenv("QB_FAKE_COPY");
  if (copy != NULL) {
    fprintf(out, "--copy--\n");
    FILE* in = fopen(copy, "rb");
    if (in != NULL) {
      int c;
      while ((c = fgetc(in)) != EOF) fputc(c, out);
      fclose(in);
    }
  }
  fclose(out);
  rename(tmp, name); /* the test sees the whole record or none */
}

int main(int argc, char** argv) {
  record(argc, argv);
  const char* message = getenv("QB_FAKE_STDERR");
  if (message != NULL) fprintf(stderr, "%s\n", message);
  const char* exitStatus = getenv("QB_FAKE_EXIT");
  const char* script = getenv("QB_FAKE_SCRIPT");
  if (script == NULL) return exitStatus != NULL ? atoi(exitStatus) : 0;
  FILE* in = fopen(script, "rb");
  if (in == NULL) return 2;
  unsigned char size[4];
  while (fread(size, 1, 4, in) == 4) {
    size_t n = (size_t)size[0] | (size_t)size[1] << 8 | (size_t)size[2] << 16 | (size_t)size[3] << 24;
    char* piece = malloc(n + 1);
    if (piece == NULL || fread(piece, 1, n, in) != n) {
      free(piece);
      break;
    }
    fwrite(piece, 1, n, stdout);
    fflush(stdout);
    free(piece);
    usleep(60000);
  }
  fclose(in);
  return exitStatus != NULL ? atoi(exitStatus) : 3; /* the IDE never looks at the compiler's exit code */
}
