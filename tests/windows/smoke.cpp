// Loads the Windows DLL as the host does and checks that it answers: the initialisation selector,
// a command that reaches the driver manager (odbc32), and one that refuses and calls back into the
// host with an alert. Prints what differs and exits 1 then.
//   smoke PATH-OF-ZorvanODBC.zvx
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_numbers.h"
#include "hostapi/odbc.h"
#include "hostapi/records.h"

namespace {

using EntryPoint = void (*)(int32_t selector, void* parameters, void* data, void* result);

std::vector<std::string> gAlerts;
std::vector<int32_t> gUnanswered;

// Just enough of a host for these commands: NUL-terminated ANSI to a length-prefixed string (the
// messages are ASCII, the same in both sets), and alerts.
void Callback(int32_t selector, HostCallBlock* block) {
  if (selector == kSelText && block->param1 == kTextFromAnsi && block->param2 == kFormZtoL) {
    const char* source = reinterpret_cast<const char*>(block->param3);
    auto* destination = reinterpret_cast<uint8_t*>(block->param4);
    const std::size_t length = std::strlen(source) < 255 ? std::strlen(source) : 255;
    destination[0] = static_cast<uint8_t>(length);
    std::memcpy(destination + 1, source, length);
    block->error = 0;
  } else if (selector == kSelAlert) {
    const auto* message = reinterpret_cast<const uint8_t*>(block->param1);
    gAlerts.emplace_back(reinterpret_cast<const char*>(message + 1), message[0]);
  } else {
    gUnanswered.push_back(selector);
  }
}

int gFailures = 0;

template <typename T>
void Expect(const char* what, T actual, T expected) {
  if (actual == expected) return;
  std::printf("%s: got %lld, expected %lld\n", what, static_cast<long long>(actual),
              static_cast<long long>(expected));
  ++gFailures;
}

// Runs one command with a single longint parameter; its result.
int32_t RunWithLong(EntryPoint entry, int32_t selector, int32_t& longint) {
  void* parameters[] = {&longint};
  int32_t result = -12345;
  entry(selector, parameters, nullptr, &result);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: smoke PATH-OF-ZorvanODBC.zvx\n");
    return 2;
  }
  HMODULE module = LoadLibraryA(argv[1]);
  if (module == nullptr) {
    std::printf("LoadLibrary failed: error %lu\n", GetLastError());
    return 1;
  }
  auto entry = reinterpret_cast<EntryPoint>(
      reinterpret_cast<void*>(GetProcAddress(module, "ZorvanPack")));
  if (entry == nullptr) {
    std::printf("the DLL exports no ZorvanPack\n");
    return 1;
  }

  intptr_t record[5] = {0, 0, 0, reinterpret_cast<intptr_t>(&Callback), 0};
  int32_t ignored = 0;
  entry(-1, record, nullptr, &ignored);
  Expect("initialisation answer", record[4], kInitAnswer);
  // A driver manager that refuses the environment shows an alert here.
  Expect("alerts after initialisation", gAlerts.size(), std::size_t{0});

  int32_t connection = 0;
  Expect("ODBC_SQLAllocConnect result", RunWithLong(entry, host::kODBC_SQLAllocConnect, connection),
         int32_t{SQL_SUCCESS});
  Expect("first connection ID", connection, int32_t{10001});

  int32_t unknown = 10999;
  Expect("ODBC_SQLDisconnect result for an unknown ID",
         RunWithLong(entry, host::kODBC_SQLDisconnect, unknown), int32_t{11003});
  Expect("alerts after the unknown ID", gAlerts.size(), std::size_t{1});
  if (gAlerts.size() == 1 && gAlerts[0] != "Bad Statement/Connection ID") {
    std::printf("alert: \"%s\"\n", gAlerts[0].c_str());
    ++gFailures;
  }
  for (int32_t selector : gUnanswered) std::printf("unexpected host call %d\n", selector);
  gFailures += static_cast<int>(gUnanswered.size());

  if (gFailures == 0) std::printf("ZorvanPack answered through odbc32\n");
  return gFailures == 0 ? 0 : 1;
}
