// Linked into a test copy of the plug-in module only: a block the module allocates and drops when
// it is loaded, the leak that the leak checker must report whatever tests/lsan.supp says.
#include <cstring>

namespace {

// Where the block's address is kept until it is dropped: a store the compiler cannot leave out.
void* volatile gHeld = nullptr;

void DeliberatePluginLeak() {
  char* block = new char[48];
  std::memset(block, 0x5A, 48);
  gHeld = block;
  gHeld = nullptr;
}

const bool kLeaked = (DeliberatePluginLeak(), true);

}  // namespace
