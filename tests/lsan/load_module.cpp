// Loads a plug-in module into the emulated host, initialises it and ends, the module still mapped
// so that a leak report names its frames. For the leak checker's test of tests/lsan.supp.
#include <dlfcn.h>

#include <cstdio>

#include "emulated_host.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: load_module MODULE\n");
    return 2;
  }
  host::EmulatedHost host;
  if (!host.Load(argv[1])) {
    std::fprintf(stderr, "%s\n", host.LoadError().c_str());
    return 1;
  }
  host.Initialise(-1);
  // Kept mapped when the host unloads it: an unmapped module's frames are reported without names.
  dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}
