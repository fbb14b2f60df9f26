/* Writes its arguments, one per line, to the file named by the
   environment variable QB_RECORD_FILE (written whole, then renamed, so a
   reader sees the complete list or nothing). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  const char* target = getenv("QB_RECORD_FILE");
  if (!target) return 2;
  char temp[4096];
  snprintf(temp, sizeof temp, "%s.part", target);
  FILE* f = fopen(temp, "wb");
  if (!f) return 3;
  fprintf(f, "%d\n", argc - 1);
  for (int i = 1; i < argc; ++i) fprintf(f, "%s\n", argv[i]);
  fclose(f);
  return rename(temp, target) == 0 ? 0 : 4;
}
