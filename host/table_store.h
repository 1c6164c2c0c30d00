// The host's tables: typed fields, records, and the current record of each table, whose fields the
// plug-in reads (-17) and writes (-18) by table and field number; field properties (-12) report a
// field's kind.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "emulated_host.h"
#include "hostapi/records.h"

namespace host {

// One field's value in one record, in the host's form. Only the members of the field's kind mean
// anything. The store owns `handle`.
struct FieldValue {
  double real = 0.0;
  int16_t day = 0, month = 0, year = 0;
  int32_t longint = 0;       // a longint or a time
  int16_t integer = 0;       // an integer, or a boolean as the raw 16-bit value the host answers
  std::string string;        // Mac Roman, at most 81 characters (the call record's area)
  PA_Handle handle = nullptr;  // a text, a BLOB, or a picture (its bytes + 6-byte trailer)
};

class TableStore {
 public:
  // Registers field properties (-12), read field (-17) and write field (-18).
  explicit TableStore(EmulatedHost& host);
  ~TableStore();
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;

  // Declares a field. A new table starts with one empty record (number 0), its current record.
  // `length` is the declared length of a string field, answered with the properties.
  void AddField(int16_t table, int16_t field, int32_t kind, int16_t length = 0,
                bool indexed = false);
  // Appends an empty record, makes it current and returns its number.
  int32_t NewRecord(int16_t table);
  void SetCurrentRecord(int16_t table, int32_t record);
  int32_t CurrentRecord(int16_t table) const;
  int32_t RecordCount(int16_t table) const;

  // A field's value in the current record, or in record `record`.
  FieldValue& Value(int16_t table, int16_t field);
  FieldValue& Value(int16_t table, int16_t field, int32_t record);
  // Replaces a text, BLOB or picture handle of the current record, releasing the one it held.
  void SetHandle(int16_t table, int16_t field, PA_Handle handle);
  // Strings and texts of the current record, in UTF-8.
  void SetString(int16_t table, int16_t field, const std::string& utf8);
  std::string String(int16_t table, int16_t field);
  void SetText(int16_t table, int16_t field, const std::string& utf8);
  std::string Text(int16_t table, int16_t field);

  // Test control: reads of this field answer `error` (0: none). The value fields are filled all
  // the same, as a host may leave them after a failed read, so a reader that ignores the error
  // shows it.
  void FailReads(int16_t table, int16_t field, int16_t error = kHostError);
  // Releases every table with its records' handles.
  void Clear();

 private:
  struct Field {
    int32_t kind = 0;
    int16_t length = 0;
    bool indexed = false;
    int16_t readError = 0;
  };
  struct Table {
    std::map<int16_t, Field> fields;
    std::vector<std::map<int16_t, FieldValue>> records;
    int32_t current = 0;
  };

  // The field a call record names, or null (the call then answers an error).
  const Field* Find(const HostCallBlock& b) const;
  Table& TableAt(int16_t table);
  const Table& TableAt(int16_t table) const;
  void Properties(HostCallBlock& b);
  void Read(HostCallBlock& b);
  void Write(HostCallBlock& b);
  // The length slot a write of a field of `kind` holding `handle` must carry.
  int16_t SentLength(int32_t kind, PA_Handle handle);

  EmulatedHost& host_;
  std::map<int16_t, Table> tables_;
};

}  // namespace host
