// What the fuzz targets share.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tavfuzz {

// A broken promise is a finding like a crash: say which one and where, then stop.
inline void RequireAt(bool ok, const char* what, const char* file, int line) {
  if (ok) return;
  std::fprintf(stderr, "%s:%d: promise broken: %s\n", file, line, what);
  std::abort();
}

}  // namespace tavfuzz

#define Require(ok) ::tavfuzz::RequireAt((ok), #ok, __FILE__, __LINE__)
