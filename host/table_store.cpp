#include "table_store.h"

#include <cstring>
#include <stdexcept>

#include "charset.h"

namespace host {
namespace {

// The most characters the call record's string area holds (82 bytes with the length byte).
constexpr std::size_t kFieldStringMax = sizeof(HostCallBlock::string) - 1;

// The host answers some properties in fewer bits than the slot holds: it stores only the low
// bits and leaves the rest as the caller preset them.
intptr_t WithLowBits(intptr_t slot, uint64_t value, int bits) {
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  const auto kept = static_cast<uint64_t>(slot) & ~mask;
  return static_cast<intptr_t>(kept | (value & mask));
}

// Numbers and dates lie in members of the same names in a field's value and in the call record.
template <typename From, typename To>
void CopyScalar(int32_t kind, const From& from, To& to) {
  switch (kind) {
    case fieldReal: to.real = from.real; break;
    case fieldDate:
      to.day = from.day;
      to.month = from.month;
      to.year = from.year;
      break;
    case fieldBoolean:
    case fieldInteger: to.integer = from.integer; break;
    case fieldLongint:
    case fieldTime: to.longint = from.longint; break;
    default: break;
  }
}

bool TakesHandle(int32_t kind) {
  return kind == fieldText || kind == fieldPicture || kind == fieldBlob;
}

}  // namespace

TableStore::TableStore(EmulatedHost& host) : host_(host) {
  host_.Register<&TableStore::Properties>(kSelFieldProperties, this);
  host_.Register<&TableStore::Read>(kSelReadField, this);
  host_.Register<&TableStore::Write>(kSelWriteField, this);
}

TableStore::~TableStore() { Clear(); }

void TableStore::Clear() {
  for (auto& table : tables_)
    for (auto& record : table.second.records)
      for (auto& value : record) host_.Handles().Dispose(value.second.handle);
  tables_.clear();
}

void TableStore::AddField(int16_t table, int16_t field, int32_t kind, int16_t length,
                          bool indexed) {
  Table& t = tables_[table];
  if (t.records.empty()) t.records.emplace_back();
  t.fields[field] = Field{kind, length, indexed, 0};
}

int32_t TableStore::NewRecord(int16_t table) {
  Table& t = TableAt(table);
  t.records.emplace_back();
  t.current = static_cast<int32_t>(t.records.size()) - 1;
  return t.current;
}

void TableStore::SetCurrentRecord(int16_t table, int32_t record) {
  Table& t = TableAt(table);
  if (record < 0 || record >= static_cast<int32_t>(t.records.size()))
    throw std::out_of_range("no such record");
  t.current = record;
}

int32_t TableStore::CurrentRecord(int16_t table) const { return TableAt(table).current; }

int32_t TableStore::RecordCount(int16_t table) const {
  return static_cast<int32_t>(TableAt(table).records.size());
}

FieldValue& TableStore::Value(int16_t table, int16_t field) {
  return Value(table, field, TableAt(table).current);
}

FieldValue& TableStore::Value(int16_t table, int16_t field, int32_t record) {
  Table& t = TableAt(table);
  if (t.fields.count(field) == 0) throw std::out_of_range("no such field");
  return t.records.at(static_cast<std::size_t>(record))[field];
}

void TableStore::SetHandle(int16_t table, int16_t field, PA_Handle handle) {
  FieldValue& value = Value(table, field);
  if (value.handle != handle) host_.Handles().Dispose(value.handle);
  value.handle = handle;
}

void TableStore::SetString(int16_t table, int16_t field, const std::string& utf8) {
  std::string bytes = Utf8ToHost(utf8);
  CutHostBytes(bytes, kFieldStringMax);
  Value(table, field).string = bytes;
}

std::string TableStore::String(int16_t table, int16_t field) {
  return HostToUtf8(Value(table, field).string);
}

void TableStore::SetText(int16_t table, int16_t field, const std::string& utf8) {
  SetHandle(table, field, host_.NewText(utf8));
}

std::string TableStore::Text(int16_t table, int16_t field) {
  return host_.TextOf(Value(table, field).handle);
}

void TableStore::FailReads(int16_t table, int16_t field, int16_t error) {
  Table& t = TableAt(table);
  auto it = t.fields.find(field);
  if (it == t.fields.end()) throw std::out_of_range("no such field");
  it->second.readError = error;
}

TableStore::Table& TableStore::TableAt(int16_t table) {
  auto it = tables_.find(table);
  if (it == tables_.end()) throw std::out_of_range("no such table");
  return it->second;
}

const TableStore::Table& TableStore::TableAt(int16_t table) const {
  auto it = tables_.find(table);
  if (it == tables_.end()) throw std::out_of_range("no such table");
  return it->second;
}

int16_t TableStore::SentLength(int32_t kind, PA_Handle handle) {
  if (kind != fieldText) return -1;
  return handle != nullptr ? static_cast<int16_t>(host_.Handles().Size(handle)) : int16_t{0};
}

const TableStore::Field* TableStore::Find(const HostCallBlock& b) const {
  auto table = tables_.find(b.tableNumber);
  if (table == tables_.end()) return nullptr;
  auto field = table->second.fields.find(b.fieldNumber);
  return field == table->second.fields.end() ? nullptr : &field->second;
}

void TableStore::Properties(HostCallBlock& b) {
  const Field* field = Find(b);
  if (field == nullptr) {
    b.error = kHostError;
    return;
  }
  // Kind and length are 16-bit answers, the indexed flag an 8-bit one, the record count 32-bit.
  b.param1 = WithLowBits(b.param1, static_cast<uint16_t>(field->kind), 16);
  b.param2 = WithLowBits(b.param2, static_cast<uint16_t>(field->length), 16);
  b.param3 = WithLowBits(b.param3, field->indexed ? 1 : 0, 8);
  b.param4 = WithLowBits(b.param4, static_cast<uint32_t>(RecordCount(b.tableNumber)), 32);
  b.error = 0;
}

void TableStore::Read(HostCallBlock& b) {
  const Field* field = Find(b);
  if (field == nullptr) {
    b.error = kHostError;
    return;
  }
  const FieldValue& value = Value(b.tableNumber, b.fieldNumber);
  CopyScalar(field->kind, value, b);
  if (field->kind == fieldString) {
    b.string[0] = static_cast<uint8_t>(value.string.size());
    std::memcpy(b.string + 1, value.string.data(), value.string.size());
  } else if (TakesHandle(field->kind)) {
    b.valueHandle = reinterpret_cast<intptr_t>(value.handle);
    // A field that holds no text yet is an empty one: length 0, not the -1 of an unknown handle.
    if (field->kind == fieldText)
      b.textLength = value.handle != nullptr
                         ? static_cast<int16_t>(host_.Handles().Size(value.handle))
                         : int16_t{0};
  }
  // The handle read stays the field's: the reader copies from it and does not release it.
  b.error = field->readError;
}

void TableStore::Write(HostCallBlock& b) {
  const Field* field = Find(b);
  // A handle sent with a write passes to the host: kept by a field that takes one, else released.
  auto handle = reinterpret_cast<PA_Handle>(b.valueHandle);
  if (field == nullptr || !TakesHandle(field->kind)) host_.Handles().Dispose(handle);
  if (field == nullptr) {
    b.error = kHostError;
    return;
  }
  // A length beyond the area means the writer ran past it: refuse what it wrote.
  if (field->kind == fieldString && b.string[0] > kFieldStringMax) {
    b.error = kHostError;
    return;
  }
  // The length slot says how to take the handle: a text's byte count, -1 for a BLOB or a picture.
  // Another value means the writer filled the record wrongly: refuse it, and release the handle.
  if (TakesHandle(field->kind) && b.textLength != SentLength(field->kind, handle)) {
    host_.Handles().Dispose(handle);
    b.error = kHostError;
    return;
  }
  FieldValue& value = Value(b.tableNumber, b.fieldNumber);
  CopyScalar(field->kind, b, value);
  // A string cut to the area may end inside a character: the host keeps whole ones.
  if (field->kind == fieldString)
    value.string = WholeHostCharacters(std::string(reinterpret_cast<const char*>(b.string + 1), b.string[0]));
  else if (TakesHandle(field->kind))
    SetHandle(b.tableNumber, b.fieldNumber, handle);
  b.error = 0;
}

}  // namespace host
