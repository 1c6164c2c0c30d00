// The fuzz target: each input is a short program for the plug-in, run in the emulated host in this
// process. It declares host variables of every kind and a table, connects to a fresh in-memory
// SQLite database with a small schema, then runs up to 64 steps: commands whose parameters come
// from the host's declaration (commands/command_parameters.h), and host events between them.
// After every command: no block locked, no stale handle used, no unknown selector, no failed host
// service. After every program: the host holds as many blocks as before it. Round-trip steps
// check that what was set or stored reads back the same.
//
// ZORVAN_FUZZ_WRITE_SEEDS=DIR writes the seed programs (fuzz_seeds.cpp) into DIR and exits.
#include <sqlext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arrays.h"
#include "commands/command_parameters.h"
#include "emulated_host.h"
#include "entry/command_table.h"
#include "fuzz_program.h"
#include "method_registry.h"
#include "odbc_sandbox.h"
#include "pointers.h"
#include "table_store.h"
#include "values.h"
#include "variable_store.h"

// Turns the bytes of one input into plug-in commands and checks each of them. A Source hands the
// bytes out in order, first for the sizes of the variables, then an op byte and its operands for
// each step, so one byte added early changes the meaning of those after it. A command is built in
// a Call, which owns its parameter storage, and goes through Call::Run, which invokes the host and
// aborts through Fail when a check does not hold. The State behind gState keeps the program's view
// of the IDs and is shared with the error handlers, which run commands of their own. The host and
// the sandbox are made once and serve all inputs, so EndProgram has to undo what a program set.
extern "C" void ZorvanPack(int32_t selector, void* parameters, void* data, void* result);

namespace {

using namespace fuzz;

// Both are made once in LLVMFuzzerInitialize and live as long as the process; nothing here deletes
// them, and most of the code below uses gHost without a test for null.
host::OdbcSandbox* gSandbox = nullptr;
host::EmulatedHost* gHost = nullptr;

// Aborting is what makes the fuzzer count a broken check as a crash and keep the input that led to
// it.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "== zorvan_fuzz: %s\n", what.c_str());
  std::abort();
}

// The bytes of an input, read front to back; zeros once it is exhausted.
class Source {
 public:
  Source(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Reading past the end is allowed and gives 0, so a step cut short by the end of the input still
  // gets all its operands and no caller has to test for the end.
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  bool Empty() const { return at_ >= size_; }
  // Four bytes, lowest first: 01 02 00 00 gives 513. The value is put together unsigned, since the
  // last byte is shifted into the sign bit.
  int32_t Raw32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(value);
  }
  // One length byte, then that many bytes. The length is cut to `most`, not wrapped: with `most`
  // at 40, a length byte of 200 reads 40 bytes and leaves the others to the next operand.
  std::string Bytes(std::size_t most) {
    std::size_t length = Byte();
    if (length > most) length = most;
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(Byte()));
    return bytes;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// One command's parameter list, laid out as the host lays it out.
class Call {
 public:
  // The handle is read back from the parameter area rather than remembered from Text, because a
  // command may have put another handle there. Whatever handle stands there after the run is the
  // caller's to dispose of, or the block count in EndProgram would not come out even.
  ~Call() {
    for (std::size_t i : texts_) {
      TextParameter text;
      std::memcpy(&text, entries_[i], sizeof text);
      gHost->Handles().Dispose(text.handle);
    }
  }
  // Adds one zeroed parameter and returns its storage. The bytes live in an allocation of their
  // own, so the addresses in entries_ stay valid while areas_ grows.
  void* Area(std::size_t size) {
    areas_.emplace_back(new unsigned char[size]());
    entries_.push_back(areas_.back().get());
    return areas_.back().get();
  }
  void Long(int32_t value) { std::memcpy(Area(sizeof value), &value, sizeof value); }
  // Length byte first, then the characters: 300 bytes are cut to 255. The area is a full 256 bytes
  // whatever the length, so a command can write back a longer string than it was given.
  void String(const std::string& hostBytes) {
    auto* area = static_cast<uint8_t*>(Area(256));
    const std::size_t length = hostBytes.size() > 255 ? 255 : hostBytes.size();
    area[0] = static_cast<uint8_t>(length);
    std::memcpy(area + 1, hostBytes.data(), length);
  }
  // A text holding `hostBytes`, or no handle at all.
  void Text(const std::string* hostBytes) {
    TextParameter text{0, nullptr};
    if (hostBytes != nullptr) {
      text.handle = gHost->Handles().NewFrom(*hostBytes);
      text.length = static_cast<int16_t>(hostBytes->size());
    }
    // The index is taken before Area adds the entry, so it is the index of this very text; the
    // destructor finds the handle through it.
    texts_.push_back(entries_.size());
    std::memcpy(Area(sizeof text), &text, sizeof text);
  }
  // With wrongKind the record claims a longint whatever the variable really is. That is done in
  // compiled mode only; otherwise the parameter stays as it was built.
  void Pointer(const PointerBlock* pointer, bool wrongKind) {
    pointers_.push_back(std::make_unique<host::PointerParameter>(*gHost, pointer));
    if (wrongKind && gHost->Variables().Compiled()) pointers_.back()->Record().kind = kindLongint;
    entries_.push_back(pointers_.back()->Entry());
  }
  // Reads a long as it stands now, so after Run it gives what the command wrote there. The index
  // counts all parameters, not only longs, and has to name one made by Long; at() throws on an
  // index past the end.
  int32_t LongAt(std::size_t index) const {
    int32_t value;
    std::memcpy(&value, entries_.at(index), sizeof value);
    return value;
  }
  int32_t Run(int32_t selector);

 private:
  std::vector<std::unique_ptr<unsigned char[]>> areas_;
  std::vector<std::unique_ptr<host::PointerParameter>> pointers_;
  std::vector<void*> entries_;
  std::vector<std::size_t> texts_;
};

// After every command the host is as the plug-in must leave it.
void CheckHostAfter(int32_t selector) {
  const auto& counters = gHost->LastCommand();
  const std::string command = "command " + std::to_string(selector);
  if (gHost->Handles().LockedCount() != 0) Fail(command + " left a block locked");
  if (counters.staleUses != 0) Fail(command + " used a released or unknown handle");
  if (counters.unknownSelectors != 0) Fail(command + " sent a selector the host does not serve");
  if (counters.serviceFailures != 0) Fail(command + " made a host service fail");
}

// ZORVAN_FUZZ_TRACE=1 prints each command and its result, to read what an input does;
// ZORVAN_FUZZ_TRACE=odbc adds the driver manager's trace of each command's calls.
const bool gTrace = std::getenv("ZORVAN_FUZZ_TRACE") != nullptr;
// Reads gTrace, so it has to stay below it: constants of one file are initialised in the order
// they are written.
const bool gTraceOdbc = gTrace && std::string(std::getenv("ZORVAN_FUZZ_TRACE")) == "odbc";

// Selectors count from 1 and the tables from 0, hence the `selector - 1`. Results that come back
// through parameters stay readable through LongAt until the Call ends.
int32_t Call::Run(int32_t selector) {
  if (gTrace) {
    std::string longs;
    const char* kinds = kCommandParameters[selector - 1].kinds;
    // The test for '\0' has to come before strchr, which also finds the terminator of its own
    // string and would take the end of the list for a long.
    for (std::size_t i = 0; i < entries_.size() && kinds[i] != '\0'; ++i)
      if (std::strchr("cshino", kinds[i]) != nullptr) longs += " " + std::to_string(LongAt(i));
    // Printed before the command runs, so that the trace of a crash ends with the command that
    // caused it.
    std::fprintf(stderr, "  %s(%s )", kCommandTable[selector - 1].name, longs.c_str());
  }
  // A command without parameters gets a null list, since data() of an empty vector has no defined
  // value to pass on.
  const int32_t result = gHost->Invoke(selector, entries_.empty() ? nullptr : entries_.data());
  if (gTrace) std::fprintf(stderr, " -> %d\n", result);
  if (gTraceOdbc) std::fprintf(stderr, "%s", gSandbox->TakeTrace().c_str());
  CheckHostAfter(selector);
  return result;
}

// What a program has made so far.
struct State {
  std::vector<int32_t> connections;  // live IDs
  std::vector<int32_t> statements;
  std::vector<int32_t> released;     // IDs freed or disconnected
  // The IDs last given to a command, live or not. Command sets them before it runs the call, so a
  // handler that fires during the call acts on the very statement or connection in use.
  int32_t lastConnection = 0;
  int32_t lastStatement = 0;
  int32_t rowsStored = 0;
};
// Points at the State of the running program, a local of LLVMFuzzerTestOneInput, and is null
// between programs. The handlers read it when they are called, so no command may run outside a
// program.
State* gState = nullptr;

// For commands that take longs alone. The Call ends on return, so what the command wrote into its
// parameters is lost; where an output is wanted, build a Call as AllocStmt does.
int32_t RunLongs(int32_t selector, std::initializer_list<int32_t> values) {
  Call call;
  for (int32_t value : values) call.Long(value);
  return call.Run(selector);
}

int32_t RunText(int32_t selector, int32_t id, const std::string& text) {
  Call call;
  call.Long(id);
  call.Text(&text);
  return call.Run(selector);
}

int32_t SetErrorHandler(const std::string& name) {
  Call call;
  call.String(name);
  return call.Run(host::kODBC_SetErrorHandler);
}

// The new ID comes back through the second parameter, which goes in as 0. Returns 0 when the
// command fails, the same value PickFrom uses for no ID.
int32_t AllocStmt(int32_t connection) {
  Call call;
  call.Long(connection);
  call.Long(0);
  if (call.Run(host::kODBC_SQLAllocStmt) != SQL_SUCCESS) return 0;
  return call.LongAt(1);
}

// Moves an ID from a live list to the released ones, where later steps can pick it as a stale ID.
// An ID that is not in the list changes nothing, so callers may pass made-up ones.
void Forget(std::vector<int32_t>& ids, int32_t id) {
  for (auto it = ids.begin(); it != ids.end(); ++it)
    if (*it == id) {
      ids.erase(it);
      gState->released.push_back(id);
      return;
    }
}

// ---- Choices -------------------------------------------------------------------------------

int32_t PickFrom(const std::vector<int32_t>& ids, uint8_t choice) {
  // The choice wraps around the list: choice 7 among 3 IDs takes index 1. An empty list gives 0,
  // which the round trips take as a reason to stop.
  return ids.empty() ? 0 : ids[choice % ids.size()];
}

// One byte chooses how the ID is made and the following ones choose the ID. `ids` has to be one of
// the lists in gState itself, not a copy, as IdOther tells the two lists apart by address.
int32_t Id(Source& in, const std::vector<int32_t>& ids) {
  const uint8_t mode = in.Byte();
  switch (mode % 8) {
    case IdLive: return PickFrom(ids, in.Byte());
    case IdReleased: return PickFrom(gState->released, in.Byte());
    case IdOther:
      return PickFrom(&ids == &gState->connections ? gState->statements : gState->connections,
                      in.Byte());
    // Values from -2 to 253: negative IDs, zero and small numbers that may or may not be in use.
    case IdSmall: return static_cast<int32_t>(in.Byte()) - 2;
    case IdRaw: return in.Raw32();
    default: return PickFrom(ids, in.Byte());  // live IDs are the common case
  }
}

// A low mode takes a listed number, modes up to 249 give small numbers counted from -4, and 250 to
// 255 take four raw bytes. The first mode past the table gives -4, the next -3.
int32_t Number(Source& in) {
  const uint8_t mode = in.Byte();
  if (mode < kNumberCount) return kNumbers[mode];
  if (mode < 250) return static_cast<int32_t>(mode - kNumberCount) - 4;
  return in.Raw32();
}

int32_t HandleType(Source& in) {
  static constexpr int32_t kTypes[] = {SQL_HANDLE_STMT, SQL_HANDLE_DBC, SQL_HANDLE_ENV,
                                       SQL_HANDLE_DESC, 0, 5, -1};
  const uint8_t mode = in.Byte();
  // Modes 0 to 6 reach the whole table, the invalid types included; 7 to 199 keep to its first
  // three, so that most picks are real types (mode 10 gives SQL_HANDLE_DBC); from 200 on the type
  // is raw.
  return mode < 7 ? kTypes[mode] : (mode < 200 ? kTypes[mode % 3] : in.Raw32());
}

// Strings and texts in the host's bytes (Mac Roman).
std::string Words(Source& in, bool sql) {
  // A mode inside the table gives a prepared string. Past it the bytes come from the input, up to
  // 40 of them, or up to 255 for modes from 250 on, which reaches the longest string a Call can
  // hold.
  const uint8_t mode = in.Byte();
  if (sql) {
    if (mode < kSqlCount) return kSql[mode];
  } else if (mode < kWordCount) {
    return kWords[mode];
  }
  return in.Bytes(mode >= 250 ? 255 : 40);
}

// The declared variables' names, listed by the host.
std::vector<std::string> Declared(bool interprocess) { return gHost->Variables().Names(interprocess); }

std::string PickName(Source& in, bool interprocess) {
  const auto names = Declared(interprocess);
  // With no variable left the answer is a fixed name and no byte is read. The byte is an index
  // into the host's present list, so the same byte can name another variable after one has been
  // removed.
  return names.empty() ? std::string("none") : names[in.Byte() % names.size()];
}

// Adds a pointer parameter; returns the kind of the variable it names (0 for none).
int32_t Pointer(Source& in, Call& call) {
  // The kind returned goes into Shape::targets, where LeftOut looks at it. A nil pointer, a table,
  // a field, an interprocess variable or a bad class counts as 0.
  PointerBlock pointer{};
  const uint8_t mode = in.Byte();
  bool wrongKind = false;
  switch (mode % 10) {
    case PtrNil:
      call.Pointer(nullptr, false);
      return 0;
    case PtrElement: {
      const std::string name = PickName(in, false);
      // Indices around both ends of the arrays, which ValueOfKind makes with 0 to 6 elements, and
      // far outside them; index bytes from 10 on take a raw index instead.
      static constexpr int32_t kIndices[] = {-1, 0, 1, 2, 3, 5, 6, 1000, -2, INT32_MAX};
      const uint8_t index = in.Byte();
      pointer = host::VariablePointer(name, index < 10 ? kIndices[index] : in.Raw32());
      break;
    }
    case PtrField: {
      const uint8_t field = in.Byte();
      // Bytes below 200 name table 1, the others table 2 (byte 200) up to 57 (byte 255). Field
      // numbers run from 0 to 12 while table 1 has fields 1 to 10, so some do not exist.
      pointer = host::FieldPointer(field < 200 ? 1 : static_cast<int16_t>(field - 198),
                                   static_cast<int16_t>(field % 13));
      break;
    }
    case PtrTable: pointer = host::TablePointer(static_cast<int16_t>(in.Byte() % 4)); break;
    case PtrUndeclared: pointer = host::VariablePointer("undeclared"); break;
    case PtrInterprocess: pointer = host::InterprocessPointer(PickName(in, true)); break;
    case PtrWrongKind:
      pointer = host::VariablePointer(PickName(in, false));
      wrongKind = true;
      break;
    case PtrBadClass:
      pointer = host::VariablePointer(PickName(in, false));
      // Setting bit 1 means the class can never be 1, the one a variable pointer has: a byte of 1
      // gives 3.
      pointer.pointerClass = static_cast<uint8_t>(in.Byte() | 2);
      break;
    default: pointer = host::VariablePointer(PickName(in, false)); break;  // PtrVariable
  }
  call.Pointer(&pointer, wrongKind);
  // Only a pointer to a variable of the process has a name to look up. The name is stored with its
  // length in the first byte.
  if (pointer.pointerClass != 1 || pointer.scope != 0) return 0;
  const std::string name(reinterpret_cast<const char*>(pointer.u.name + 1), pointer.u.name[0]);
  return gHost->Variables().Has(name) ? gHost->Variables().Get(name).kind : 0;
}

// ---- Host values ---------------------------------------------------------------------------

// A value of `kind` (a variable's kind), sized by `size`.
PA_Variable ValueOfKind(int32_t kind, uint8_t size) {
  host::HandleStore& handles = gHost->Handles();
  const int32_t count = size % 7;
  // The factor `size % 7` is the same as in count, so an array of 0 elements gets size 1 and one
  // of 6 gets 223; a size of 3 gives 3 elements and 112.
  const int16_t stringSize = static_cast<int16_t>(1 + size % 7 * 37);  // odd and even, 1 to 223
  switch (kind) {
    case kindReal: return host::RealValue(size * 0.75 - 3);
    case kindText: return host::TextValue(handles, std::string(size % 40, 'x') + "t\xC3\xA9xt");
    case kindDate: return host::DateValue(static_cast<int16_t>(size % 31), 2, 2024);
    case kindBoolean: return host::BooleanValue(size & 1);
    // From -110 to 145, so a longint used as a length can be SQL_NULL_DATA, SQL_NTS or a
    // data-at-execution length as well as a plain one.
    case kindLongint: return host::LongintValue(static_cast<int32_t>(size) - 110);
    case kindPicture: return host::PictureValue(handles, std::string(size % 9, '\x89'));
    case kindTime: return host::TimeValue(size * 61);
    case kindString: return host::StringValue(std::string(size % 12, 's'), stringSize);
    case kindBlob: return host::BlobValue(handles, std::string(size % 17, '\0') + "\xFF");
    case kindArray2D: return host::NewArray2D(handles, kindArrayLongint, count, 3);
    case kindArrayString: {
      PA_Variable array = host::NewArray(handles, kindArrayString, count, stringSize);
      // Starts at 0 because the array has an element zero besides its `count` others; the string
      // in element i is i characters long.
      for (int32_t i = 0; i <= count; ++i) host::PutStringElement(array, i, std::string(i, 'q'));
      return array;
    }
    case kindArrayText: {
      PA_Variable array = host::NewArray(handles, kindArrayText, count);
      for (int32_t i = 1; i <= count; ++i) {
        TextElement element{};
        // The array takes over the handle: nothing here disposes of it, and it goes with the
        // variable.
        element.handle = handles.NewFrom(std::string(i * 3, 'e'));
        host::PutElement(array, i, element);
      }
      return array;
    }
    case kindArrayLongint: {
      PA_Variable array = host::NewArray(handles, kindArrayLongint, count);
      // Lengths and indicators: a value's own, NULL, NTS, data at execution.
      static constexpr int32_t kLengths[] = {3, SQL_NULL_DATA, SQL_NTS, -105, 0, 70000, 1};
      // The size also sets where the table is entered: size 3 gives 3 elements, and elements 0 to
      // 3 hold -105, 0, 70000 and 1. In ODBC -105 announces 5 bytes to be sent at execution.
      for (int32_t i = 0; i <= count; ++i) host::PutElement(array, i, kLengths[(i + size) % 7]);
      return array;
    }
    case kindArrayReal:
    case kindArrayInteger:
    case kindArrayDate:
    case kindArrayPicture:
    case kindArrayOther:
    case kindArrayBoolean: return host::NewArray(handles, kind, count);
    default: return host::UndefinedValue();
  }
}

// DeclareVariables pairs this list with its names by position, so both have to change together.
// EventRetype picks from it by index, and a change of order alters what existing inputs mean.
constexpr int32_t kVariableKinds[] = {
    kindReal,       kindText,         kindDate,        kindBoolean,      kindLongint,
    kindPicture,    kindTime,         kindString,      kindBlob,         kindArray2D,
    kindArrayReal,  kindArrayInteger, kindArrayLongint, kindArrayDate,   kindArrayText,
    kindArrayPicture, kindArrayOther, kindArrayString, kindArrayBoolean, kindUndefined};
constexpr std::size_t kKindCount = sizeof kVariableKinds / sizeof kVariableKinds[0];

// Every kind once, under names that say it; sizes from the input.
void DeclareVariables(Source& in) {
  static const char* const kNames[kKindCount] = {
      "real", "text", "date", "boolean", "longint", "picture", "time", "string", "blob", "a2d",
      "areal", "ainteger", "alongint", "adate", "atext", "apicture", "aother", "astring",
      "aboolean", "undefined"};
  // Takes one byte for each of the 20 kinds. With the flags byte before them and the bytes for
  // "len" and "count" after them, the steps begin at the 24th byte, and a shorter input runs the
  // setup and no step.
  for (std::size_t i = 0; i < kKindCount; ++i)
    gHost->Variables().Set(kNames[i], ValueOfKind(kVariableKinds[i], in.Byte()));
  // A data-at-execution length, and the answers of ODBC_SQLParamData.
  gHost->Variables().Set("len", host::LongintValue(-100 - in.Byte() % 8));
  gHost->Variables().Set("which", host::LongintValue(0));
  // A count for the size attributes, up to 5700: a parameter set size of millions would have the
  // driver run a statement for minutes.
  const uint8_t count = in.Byte();
  // Exact up to 199, then in steps of 100: byte 210 gives 1200 and byte 255 gives 5700.
  gHost->Variables().Set("count", host::LongintValue(count < 200 ? count : 200 + (count - 200) * 100));
  gHost->Variables().Set("shared", host::LongintValue(7), true);
  gHost->Variables().Set("sharedtext", host::TextValue(gHost->Handles(), "ipc"), true);
}

void DeclareTable() {
  host::TableStore& tables = gHost->Tables();
  static constexpr int32_t kFields[] = {fieldString, fieldReal,    fieldText,    fieldPicture,
                                        fieldDate,   fieldBoolean, fieldInteger, fieldLongint,
                                        fieldTime,   fieldBlob};
  int16_t number = 1;
  // Fields are numbered from 1 in the order of the list; the two values set below count on field 1
  // being the string and field 3 the text.
  for (int32_t kind : kFields) tables.AddField(1, number++, kind, kind == fieldString ? 20 : 0);
  tables.SetString(1, 1, "field");
  tables.SetText(1, 3, "field text");
  tables.AddField(2, 1, fieldLongint);
}

// ---- The program ---------------------------------------------------------------------------

void RegisterMethods() {
  host::MethodRegistry& methods = gHost->Methods();
  methods.Add("OnError", [](const std::vector<PA_Variable>&) { return host::UndefinedValue(); });
  // Handlers that pull the ground from under the failing command.
  methods.Add("FreeOnError", [](const std::vector<PA_Variable>&) {
    // The statement being freed is the one the failing command was given, so that command finds it
    // gone when the handler returns. Forget then keeps the program's lists in step.
    RunLongs(host::kODBC_SQLFreeStmt, {gState->lastStatement, SQL_DROP});
    Forget(gState->statements, gState->lastStatement);
    return host::UndefinedValue();
  });
  methods.Add("DisconnectOnError", [](const std::vector<PA_Variable>&) {
    RunLongs(host::kODBC_SQLDisconnect, {gState->lastConnection});
    Forget(gState->connections, gState->lastConnection);
    return host::UndefinedValue();
  });
  methods.Add("FailOnError", [](const std::vector<PA_Variable>&) {
    // A command that fails inside the handler: it reports through its result alone.
    RunText(host::kODBC_SQLExecDirect, gState->lastStatement, "SELEC nothing");
    return host::UndefinedValue();
  });
}

// Runs before the first step, with no memory refusal or handler from the program in force, so a
// failure here is a fault of the setup or the plug-in and ends the run.
void Connect() {
  Call alloc;
  alloc.Long(0);
  if (alloc.Run(host::kODBC_SQLAllocConnect) != SQL_SUCCESS) Fail("no connection ID");
  const int32_t connection = alloc.LongAt(0);
  gState->connections.push_back(connection);
  gState->lastConnection = connection;
  Call connect;
  connect.Long(connection);
  connect.String(kDataSource);
  connect.String("");
  connect.String("");
  if (connect.Run(host::kODBC_SQLConnect) != SQL_SUCCESS) Fail("cannot connect to the in-memory database");
  const int32_t stmt = AllocStmt(connection);
  for (const char* sql : kSchema)
    if (RunText(host::kODBC_SQLExecDirect, stmt, sql) != SQL_SUCCESS) Fail(std::string("schema: ") + sql);
  RunLongs(host::kODBC_SQLFreeStmt, {stmt, SQL_DROP});
  // Gives the list of released IDs a first entry, so that a stale ID can be picked from the first
  // step on.
  gState->released.push_back(stmt);
  for (int i = 0; i < 2; ++i) gState->statements.push_back(AllocStmt(connection));
  gState->lastStatement = gState->statements.front();
}

// A numeric statement attribute set, then read back.
void AttributeRoundTrip(Source& in) {
  // Those the SQLite driver keeps as set (it answers 0 for a query timeout whatever was set).
  static constexpr int32_t kAttributes[] = {SQL_ATTR_MAX_ROWS, SQL_ATTR_ROW_ARRAY_SIZE,
                                            SQL_ATTR_PARAMSET_SIZE};
  const int32_t attribute = kAttributes[in.Byte() % 3];
  // From 1 to 50, never 0: a small value keeps the row and parameter set sizes harmless for the
  // statements that later use this one.
  const int32_t value = 1 + in.Byte() % 50;
  const int32_t stmt = PickFrom(gState->statements, in.Byte());
  if (stmt == 0) return;
  gHost->Variables().Set("roundtrip", host::LongintValue(value));
  const PointerBlock pointer = host::VariablePointer("roundtrip");
  Call set;
  set.Long(stmt);
  set.Long(attribute);
  set.Pointer(&pointer, false);
  // The statement may have lost its connection in an earlier step, so a refused set proves nothing
  // and ends the check. Once the set has succeeded, the read has to succeed and agree.
  if (set.Run(host::kODBC_SQLSetStmtAttr) != SQL_SUCCESS) return;
  // Overwritten with a value outside 1 to 50, so that a read which succeeds without writing the
  // variable is caught.
  gHost->Variables().Set("roundtrip", host::LongintValue(-1));
  Call get;
  get.Long(stmt);
  get.Long(attribute);
  get.Pointer(&pointer, false);
  const int32_t rc = get.Run(host::kODBC_SQLGetStmtAttr);
  const int32_t read = host::LongintOf(gHost->Variables().Get("roundtrip"));
  if (rc != SQL_SUCCESS || read != value)
    Fail("attribute " + std::to_string(attribute) + " set to " + std::to_string(value) +
         " reads back " + std::to_string(read) + " (result " + std::to_string(rc) + ")");
}

// A row inserted from host variables, then selected into others.
void RowRoundTrip(Source& in) {
  const int32_t connection = PickFrom(gState->connections, in.Byte());
  if (connection == 0) return;
  const int32_t stmt = AllocStmt(connection);
  if (stmt == 0) return;
  // The first row gets 1001, the next 1002; the counter begins again with each program, as does
  // the in-memory database.
  const int32_t key = 1000 + ++gState->rowsStored;  // a key of its own: the select finds this row alone
  const int32_t number = in.Raw32();
  std::string text;
  // Up to 59 characters from 32 to 126. These ASCII characters have the same bytes in Mac Roman
  // and in UTF-8, so a conversion between the two cannot alter the text.
  for (uint8_t n = in.Byte() % 60; n > 0; --n) text.push_back(static_cast<char>(' ' + in.Byte() % 95));
  host::VariableStore& variables = gHost->Variables();
  variables.Set("rt key", host::LongintValue(key));
  variables.Set("rt number", host::LongintValue(number));
  variables.Set("rt text", host::TextValue(gHost->Handles(), text));
  const PointerBlock keyPointer = host::VariablePointer("rt key");
  const PointerBlock numberPointer = host::VariablePointer("rt number");
  const PointerBlock textPointer = host::VariablePointer("rt text");
  // The parameters of this call are gone when the lambda returns, before the statement is
  // executed, so the command cannot count on their addresses later. The variable has to hold its
  // value until execution, which is why the values are changed only after the insert.
  auto bind = [&](int32_t n, int32_t sqlType, const PointerBlock& value) {
    Call call;
    for (int32_t v : {stmt, n, SQL_PARAM_INPUT, sqlType, 0, 0}) call.Long(v);
    call.Pointer(&value, false);
    call.Pointer(nullptr, false);
    return call.Run(host::kODBC_SQLBindParameter);
  };
  // The chain stops at the first command that does not succeed, and then nothing is compared:
  // earlier steps may have changed the table. Only from a successful fetch on is a difference a
  // failure.
  bool ok = bind(1, SQL_INTEGER, keyPointer) == SQL_SUCCESS &&
            bind(2, SQL_INTEGER, numberPointer) == SQL_SUCCESS &&
            bind(3, SQL_VARCHAR, textPointer) == SQL_SUCCESS &&
            RunText(host::kODBC_SQLExecDirect, stmt, "INSERT INTO u (id, n, name) VALUES (?, ?, ?)") ==
                SQL_SUCCESS;
  if (ok) {
    // Drops the three bindings of the insert, as the select has a single marker and binds its own
    // key.
    RunLongs(host::kODBC_SQLFreeStmt, {stmt, SQL_RESET_PARAMS});
    // Number and text are replaced so that what is read back comes from the database and not from
    // the values left over from the insert.
    variables.Set("rt number", host::LongintValue(0));
    variables.Set("rt text", host::TextValue(gHost->Handles(), "-"));
    ok = bind(1, SQL_INTEGER, keyPointer) == SQL_SUCCESS &&
         RunText(host::kODBC_SQLExecDirect, stmt, "SELECT n, name FROM u WHERE id = ?") == SQL_SUCCESS &&
         RunLongs(host::kODBC_SQLFetch, {stmt}) == SQL_SUCCESS;
    if (ok) {
      for (int32_t column = 1; column <= 2; ++column) {
        Call get;
        get.Long(stmt);
        get.Long(column);
        get.Pointer(column == 1 ? &numberPointer : &textPointer, false);
        get.Long(0);
        if (get.Run(host::kODBC_SQLGetData) != SQL_SUCCESS) Fail("a stored row cannot be read back");
      }
      const int32_t readNumber = host::LongintOf(variables.Get("rt number"));
      const std::string readText = host::TextOf(gHost->Handles(), variables.Get("rt text"));
      if (readNumber != number || readText != text)
        Fail("row " + std::to_string(key) + " stored " + std::to_string(number) + " '" + text +
             "', reads back " + std::to_string(readNumber) + " '" + readText + "'");
    }
  }
  RunLongs(host::kODBC_SQLFreeStmt, {stmt, SQL_DROP});
  // Added directly, not through Forget: this statement was never put into the list of live ones.
  gState->released.push_back(stmt);
}

void HostEvent(Source& in, uint8_t op) {
  host::VariableStore& variables = gHost->Variables();
  // Ops from kCommandOps on are events, and they wrap around kEventCount, so each such byte means
  // some event.
  const int event = (op - kCommandOps) % kEventCount;
  if (gTrace) std::fprintf(stderr, "  event %d\n", event);
  switch (event) {
    case EventRetype: {
      const std::string name = PickName(in, false);
      variables.Set(name, ValueOfKind(kVariableKinds[in.Byte() % kKindCount], in.Byte()));
      break;
    }
    case EventResize: {
      const std::string name = PickName(in, false);
      const int32_t kind = variables.Get(name).kind;
      // Keeps the kind and changes the size or content, so a variable bound earlier can have moved
      // or shrunk by the time a command uses it.
      variables.Set(name, ValueOfKind(kind, in.Byte()));
      break;
    }
    case EventUndeclare: variables.Remove(PickName(in, false)); break;
    case EventRefuseMemory:
      gHost->RefuseMemoryRequest(1 + in.Byte() % 24, host::EmulatedHost::Refuse::kOnward);
      break;
    case EventAllowMemory: gHost->RefuseMemoryRequest(0); break;
    case EventHandler: {
      static const char* const kHandlers[] = {"OnError", "FreeOnError", "DisconnectOnError",
                                              "FailOnError", ""};
      SetErrorHandler(kHandlers[in.Byte() % 5]);
      break;
    }
    case EventMode: variables.SetCompiled(!variables.Compiled()); break;
    case EventRecord: gHost->Tables().NewRecord(1); break;
    case EventAttributeRoundTrip: {
      // A refusal or throw still pending from an earlier event could make a round trip fail for a
      // reason of its own, so both are lifted first.
      gHost->RefuseMemoryRequest(0);
      gHost->ThrowAtMemoryRequest(0, false);
      AttributeRoundTrip(in);
      break;
    }
    case EventRowRoundTrip: {
      gHost->RefuseMemoryRequest(0);
      gHost->ThrowAtMemoryRequest(0, false);
      RowRoundTrip(in);
      break;
    }
    case EventThrow: {
      const uint8_t n = in.Byte();
      gHost->ThrowAtMemoryRequest(1 + n % 8, in.Byte() & 1);
      break;
    }
  }
}

// Whether a command's shape reaches a fault still open elsewhere (see kOpenFaults).
// ZORVAN_FUZZ_ALL_SHAPES=1 runs them all, to see whether a fault is mended.
const bool gAllShapes = std::getenv("ZORVAN_FUZZ_ALL_SHAPES") != nullptr;

bool LeftOut(const Shape& shape) {
  if (gAllShapes) return false;
  for (const OpenFault& fault : kOpenFaults)
    if (fault.matches(shape)) return true;
  return false;
}

// Builds the parameters by the letters of the command's declaration, runs the call and records
// what it did to the IDs. Letters for strings, texts and pointers `continue` past the code that
// stores a long.
void Command(Source& in, int32_t selector) {
  const char* kinds = kCommandParameters[selector - 1].kinds;
  Call call;
  Shape shape{selector, {}, {}};
  std::vector<int32_t>& longs = shape.longs;
  // An 'h' letter sets this for an 'i' letter after it, so the ID mostly fits the type:
  // SQL_HANDLE_DBC picks among the connections, any other type among the statements.
  int32_t handleType = SQL_HANDLE_STMT;
  for (const char* kind = kinds; *kind != '\0'; ++kind) {
    int32_t value = 0;
    switch (*kind) {
      case 'c': value = Id(in, gState->connections); break;
      case 's': value = Id(in, gState->statements); break;
      case 'h': value = handleType = HandleType(in); break;
      case 'i':
        value = Id(in, handleType == SQL_HANDLE_DBC ? gState->connections : gState->statements);
        break;
      case 'n': value = Number(in); break;
      case 'o': value = static_cast<int32_t>(in.Byte()) - 1; break;
      case 'S': call.String(Words(in, false)); continue;
      case 'O': call.String(std::string(in.Byte() % 8, 'o')); continue;
      case 'T': {
        const std::string text = Words(in, true);
        call.Text(&text);
        continue;
      }
      case 'U': {
        const std::string old = "old";
        call.Text(in.Byte() & 1 ? &old : nullptr);
        continue;
      }
      case 'P': shape.targets.push_back(Pointer(in, call)); continue;
    }
    call.Long(value);
    // Holds the longs alone, so its indices differ from those of LongAt once a string, text or
    // pointer comes before a long.
    longs.push_back(value);
    if (*kind == 'c') gState->lastConnection = value;
    if (*kind == 's') gState->lastStatement = value;
  }
  // Tested after all operands are read, so a command left out uses up the same bytes as one that
  // runs and the following steps keep their meaning. The Call still disposes of its texts.
  if (LeftOut(shape)) return;
  if (gTrace) {
    std::fprintf(stderr, "  targets:");
    for (int32_t kind : shape.targets) std::fprintf(stderr, " %d", kind);
    std::fprintf(stderr, "\n");
  }
  const int32_t result = call.Run(selector);
  // Keep the program's view of the IDs.
  if (selector == host::kODBC_SQLAllocConnect && result == SQL_SUCCESS)
    gState->connections.push_back(call.LongAt(0));
  if (selector == host::kODBC_SQLAllocStmt && result == SQL_SUCCESS) gState->statements.push_back(call.LongAt(1));
  if (selector == host::kODBC_SQLFreeStmt && longs[1] == SQL_DROP) Forget(gState->statements, longs[0]);
  // Only the connection moves to the released IDs. Its statements stay in the live list, so later
  // steps can still name them.
  if (selector == host::kODBC_SQLDisconnect) Forget(gState->connections, longs[0]);
}

// Ends what the program left: its connections (with their statements), its error handler and
// environment settings, then the host's variables and tables.
void EndProgram(std::size_t blocksBefore) {
  // Lifted before anything else, since the commands below need memory to release what the program
  // holds.
  gHost->RefuseMemoryRequest(0);
  gHost->ThrowAtMemoryRequest(0, false);
  // Has to come before the loop: a handler such as DisconnectOnError erases from
  // gState->connections, the list the loop is walking.
  SetErrorHandler("");
  for (int32_t connection : gState->connections) RunLongs(host::kODBC_SQLDisconnect, {connection});
  // Environment settings outlast the connections, and the same host serves the next input, which
  // would otherwise depend on this one.
  RunLongs(host::kODBC_SQLSetEnvAttr, {SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3});
  RunLongs(host::kODBC_SQLSetEnvAttr, {SQL_ATTR_OUTPUT_NTS, SQL_TRUE});
  gHost->Reset();
  // The count was taken before the variables were declared, so it comes out even only after Reset
  // has released them too.
  if (gHost->Handles().LiveCount() != blocksBefore)
    Fail("the host holds " + std::to_string(gHost->Handles().LiveCount()) + " blocks after the program, " +
         std::to_string(blocksBefore) + " before");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // Leaves before the sandbox and the host are made, with the result of WriteSeeds as the exit
  // code.
  if (const char* folder = std::getenv("ZORVAN_FUZZ_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  // Made before the plug-in is initialised, so that the driver settings, with the line added
  // below, are in place before it can make an ODBC call.
  gSandbox = new host::OdbcSandbox(ZORVAN_CONFIG_DIR, ZORVAN_SQLITE_DRIVER, gTraceOdbc, ":memory:");
  // The driver stays loaded between the programs' connections (its section is the file's last).
  if (FILE* file = std::fopen((gSandbox->Folder() + "/odbcinst.ini").c_str(), "a")) {
    std::fputs("DontDLClose = 1\n", file);
    std::fclose(file);
  }
  gHost = new host::EmulatedHost();
  gHost->RecordCalls(false);
  gHost->UseEntryPoint(&ZorvanPack);
  if (gHost->Initialise(-1) != kInitAnswer) Fail("the plug-in does not initialise");
  return 0;
}

// The order of the setup is fixed by the input format: the flags byte is read first, then the
// sizes. Connect needs gState, and EndProgram needs it too, so it is cleared last.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Source in(data, size);
  State state;
  gState = &state;
  const std::size_t blocksBefore = gHost->Handles().LiveCount();
  const uint8_t flags = in.Byte();
  DeclareVariables(in);
  DeclareTable();
  RegisterMethods();
  Connect();
  // Set for each program, since EventMode may have switched it in the one before.
  gHost->Variables().SetCompiled(flags & 1);
  for (int step = 0; step < kMaxSteps && !in.Empty(); ++step) {
    const uint8_t op = in.Byte();
    if (op < kCommandOps)
      Command(in, op % 59 + 1);
    else
      HostEvent(in, op);
  }
  EndProgram(blocksBefore);
  gState = nullptr;
  return 0;
}
