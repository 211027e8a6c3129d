// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstdlib>

#include "en_dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
  const std::string falla = propiedades::ComprobarEnDos({reinterpret_cast<const char*>(datos), largo});
  if (!falla.empty()) {
    std::fprintf(stderr, "%s\n", falla.c_str());
    // libFuzzer saves the input only if the process crashes.
    std::abort();
  }
  return 0;
}
