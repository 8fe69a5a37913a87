// Placeholder until the font tables are generated.
#include <cstdio>
int main(int argc, char** argv) {
  if (argc < 4) return 2;
  FILE* f = std::fopen(argv[3], "w");
  if (!f) return 1;
  std::fputs("// generated\n", f);
  std::fclose(f);
  return 0;
}
