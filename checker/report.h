#pragma once
// Where the checker's report goes: plain narrow text on one stream (standard output for the library), with the
// per-chunk diagnostic lines ("E (c=...") written only when --error asked for them.

#include <cstdio>

namespace vettle {

struct Report {
  std::FILE* out = stdout;
  bool errors = false;  // --error: per-chunk diagnostic lines are printed

  void line(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void errorLine(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};

}  // namespace vettle
