// Loads the Windows DLL as the host does and checks that it answers: the initialisation selector,
// a command that reaches the driver manager (odbc32), one that refuses and calls back into the
// host with an alert, and a binding of a text array larger than 2^31 bytes. Prints what differs
// and exits 1 then.
//   smoke PATH-OF-ZorvanODBC.zvx
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "command_numbers.h"
#include "hostapi/odbc.h"
#include "hostapi/records.h"

namespace {

using EntryPoint = void (*)(int32_t selector, void* parameters, void* data, void* result);

std::vector<std::string> gAlerts;
std::vector<int32_t> gUnanswered;

// A text array variable of 134,218 elements: in 16000-byte text slots it needs 2,147,488,000
// bytes, more than a 32-bit count holds. Elements 1 and the last hold texts, the others none.
constexpr int32_t kLargeArrayCount = 134218;
struct LargeTextArray {
  std::string first = "first", last = "last";
  char* firstBlock = &first[0];
  char* lastBlock = &last[0];
  std::vector<char> elements = std::vector<char>(sizeof(TextElement) * (kLargeArrayCount + 1));
  char* elementBlock = elements.data();
  // Where the plug-in had each text copied to.
  std::map<PA_Handle, intptr_t> copiedTo;

  LargeTextArray() {
    const TextElement one{5, &firstBlock}, end{4, &lastBlock};
    std::memcpy(elements.data() + sizeof(TextElement), &one, sizeof one);
    std::memcpy(elements.data() + sizeof(TextElement) * kLargeArrayCount, &end, sizeof end);
  }
  PA_Variable Value() {
    PA_Variable value{};
    value.kind = kindArrayText;
    value.u.array.count = kLargeArrayCount;
    value.u.array.elements = &elementBlock;
    return value;
  }
  // A text's bytes, unconverted (they are ASCII): the count, and the bytes unless `to` is 0.
  bool CopyOut(PA_Handle handle, intptr_t to, intptr_t& count) {
    const std::string* text =
        handle == &firstBlock ? &first : (handle == &lastBlock ? &last : nullptr);
    if (text == nullptr) return false;
    count = static_cast<intptr_t>(text->size());
    if (to != 0) {
      std::memcpy(reinterpret_cast<char*>(to), text->data(), text->size());
      copiedTo[handle] = to;
    }
    return true;
  }
};
LargeTextArray gArray;

// Just enough of a host for these commands: NUL-terminated ANSI to a length-prefixed string (the
// messages are ASCII, the same in both sets), alerts, an interpreted database whose every
// variable is the large text array, and that array's texts.
void Callback(int32_t selector, HostCallBlock* block) {
  if (selector == kSelRunFlags) {
    block->param1 = 0;
  } else if (selector == kSelReadVariable) {
    const PA_Variable value = gArray.Value();
    std::memcpy(reinterpret_cast<void*>(block->handle), &value, sizeof value);
    block->error = 0;
  } else if (selector == kSelText && block->param2 == 0 &&
             (block->param1 == kTextToAnsi || block->param1 == kTextCopyOut)) {
    intptr_t count = 0;
    const bool known =
        gArray.CopyOut(reinterpret_cast<PA_Handle>(block->handle), block->param3, count);
    block->param4 = count;
    block->error = known ? 0 : -108;
  } else if (selector == kSelText && block->param1 == kTextFromAnsi && block->param2 == kFormZtoL) {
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

// ODBC_SQLSetConnectAttr(connection, SQL_ATTR_CURRENT_CATALOG, the large text array): the binding
// either is refused with 11007 or holds every row at its place, the last one 2,147,472,000 bytes
// after the first, and the command ends with what the driver manager answered.
void BindsALargeTextArrayOrRefusesIt(EntryPoint entry, int32_t connection) {
  PointerBlock pointer{};
  pointer.pointerClass = 1;
  pointer.u.name[0] = 5;
  std::memcpy(pointer.u.name + 1, "array", 5);
  int32_t attribute = SQL_ATTR_CURRENT_CATALOG;
  void* parameters[] = {&connection, &attribute, &pointer};
  int32_t result = -12345;
  gAlerts.clear();
  entry(host::kODBC_SQLSetConnectAttr, parameters, nullptr, &result);
  if (result == 11007) {
    std::printf("a text array of %d elements: refused\n", kLargeArrayCount);
    Expect("alerts after a refused binding", gAlerts.size(), std::size_t{1});
    return;
  }
  std::printf("a text array of %d elements: bound, result %d\n", kLargeArrayCount, result);
  const bool odbcResult =
      result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO || result == SQL_ERROR;
  Expect("ODBC_SQLSetConnectAttr result is the driver manager's or 11007", odbcResult, true);
  const auto first = gArray.copiedTo.find(&gArray.firstBlock);
  const auto last = gArray.copiedTo.find(&gArray.lastBlock);
  const bool bothCopied = first != gArray.copiedTo.end() && last != gArray.copiedTo.end();
  Expect("both texts copied into the buffer", bothCopied, true);
  if (bothCopied)
    Expect("bytes from the first row to the last",
           static_cast<int64_t>(last->second - first->second),
           int64_t{16000} * (kLargeArrayCount - 1));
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
  BindsALargeTextArrayOrRefusesIt(entry, connection);
  for (int32_t selector : gUnanswered) std::printf("unexpected host call %d\n", selector);
  gFailures += static_cast<int>(gUnanswered.size());

  if (gFailures == 0) std::printf("ZorvanPack answered through odbc32\n");
  return gFailures == 0 ? 0 : 1;
}
