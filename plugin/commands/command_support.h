// What every command group shares: host strings and texts read into the command's own buffers,
// driver output handed back without a byte from outside its buffer, connection IDs resolved, and
// the one way a command ends.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <memory>

#include "binding/driver_buffer.h"
#include "hostapi/odbc.h"
#include "hostapi/records.h"

// Output texts from the driver go into buffers of this many bytes: at most 15999 characters and a
// terminator.
constexpr int32_t kOutputTextSize = 16000;

// A host string parameter, read into a 256-byte buffer that lives as long as this object.
class StringParameter {
 public:
  StringParameter(PluginBlock* block, int16_t index);
  SQLCHAR* Chars() { return reinterpret_cast<SQLCHAR*>(buffer_); }
  // The bytes before the terminator.
  SQLSMALLINT Length() const;

 private:
  char buffer_[256] = {0};
};

// A zero-filled byte buffer that belongs to one command: a driver buffer freed by the destructor
// when the command returns, so the driver may use its address during that command only. A failed
// allocation raises 11007 and leaves the buffer empty (Ok() is false).
class CommandBuffer {
 public:
  explicit CommandBuffer(int32_t size);
  bool Ok() const { return bytes_ != nullptr; }
  char* Data() { return bytes_.get(); }
  SQLCHAR* Chars() { return reinterpret_cast<SQLCHAR*>(bytes_.get()); }
  int32_t Size() const { return size_; }

 private:
  driver_buffer::Array<char> bytes_;
  int32_t size_;
};

// A host text parameter read whole. The buffer holds the text and a terminator, and is never
// smaller than `minimumSize`: some drivers write into their input as far as the output length.
class InputText {
 public:
  InputText(PluginBlock* block, int16_t index, int32_t minimumSize = 0);
  bool Ok() const { return buffer_.Ok(); }
  SQLCHAR* Chars() { return buffer_.Chars(); }
  int32_t Length() const { return length_; }

 private:
  InputText(PluginBlock* block, int16_t index, int32_t length, int32_t minimumSize);
  int32_t length_;
  CommandBuffer buffer_;
};

// A 16000-byte buffer for one text the driver returns. `slack` bytes more follow it for a driver
// that writes past the length it is given (they are never handed on).
class OutputText {
 public:
  explicit OutputText(int32_t slack = 0) : buffer_(kOutputTextSize + slack) {}
  bool Ok() const { return buffer_.Ok(); }
  SQLCHAR* Chars() { return buffer_.Chars(); }
  // Hands the first `reported` bytes to text parameter `index`; a length below 0 means none. A
  // driver that truncates may report the whole length it had to give, beyond the buffer. Then
  // what it wrote goes over, at most the 15999 bytes before the terminator, without the zero fill
  // after it. A text the host cannot make raises 11007: the program must not take the empty
  // parameter for the driver's answer.
  void WriteTo(PluginBlock* block, int16_t index, int64_t reported);

 private:
  CommandBuffer buffer_;
};

class Statement;

// The handle of a registered connection; null, with 11003 raised, when the ID names none.
SQLHDBC ResolveConnection(int32_t connectionID);

// The record of a registered statement; null, with 11003 raised, when the ID names none.
Statement* ResolveStatement(int32_t statementID);

// Whether the driver may fill or read as many rows as the statement's size attribute
// (SQL_ATTR_ROW_ARRAY_SIZE or SQL_ATTR_PARAMSET_SIZE) says, when every binding concerned holds
// `rowsBound` rows. False, with 11018 raised, when it says more: the driver would write or read
// past the buffers.
bool FitsBoundRows(Statement& statement, SQLINTEGER sizeAttribute, int32_t rowsBound);
// The rows the driver may use under the size attribute, at least 1. For the row array it is the
// larger of it and the ODBC 2 row-set size, asked again only when a command since may have
// changed either.
SQLULEN RowsInUse(Statement& statement, SQLINTEGER sizeAttribute);

// Host numbers as the ODBC arguments they become. A number that does not fit is refused, with
// 11019 raised, and never wrapped. A wrapped column number (-2 as 65534) sends the driver to
// another column, or past its own memory. The caller makes no ODBC call when one is refused.
bool NumberFits(int32_t value, int32_t lowest, int32_t highest);
// The whole range of the argument's type.
template <typename Argument>
bool NumberArgument(int32_t value, Argument& argument) {
  constexpr int64_t lowest = std::numeric_limits<Argument>::min();
  constexpr int64_t highest = std::numeric_limits<Argument>::max();
  if (!NumberFits(value, static_cast<int32_t>(std::max<int64_t>(lowest, INT32_MIN)),
                  static_cast<int32_t>(std::min<int64_t>(highest, INT32_MAX))))
    return false;
  argument = static_cast<Argument>(value);
  return true;
}
// A column, parameter or record number: ODBC counts them in SQLSMALLINT, so 0..32767 even where
// the argument is unsigned. A driver may take 32768 up as a column and corrupt its memory.
template <typename Argument>
bool OrdinalArgument(int32_t value, Argument& argument) {
  if (!NumberFits(value, 0, SHRT_MAX)) return false;
  argument = static_cast<Argument>(value);
  return true;
}

// After a call that may begin a data-at-execution exchange (an execution, a positioned or bulk
// operation): true when the driver answered SQL_NEED_DATA. The exchange then starts on the
// parameters, or on the columns from row `firstRow` on. Nothing has run yet, so there is nothing
// to copy back, and the program must see SQL_NEED_DATA to finish or cancel the exchange.
bool AwaitsData(Statement& statement, SQLRETURN rc, bool columns = false, int64_t firstRow = 0);

// A count or length as a host longint: a value beyond its range becomes the nearest end.
int32_t SaturatedLong(int64_t value);

// A name the driver wrote into a 256-byte buffer, ending inside the buffer whatever the driver
// did. A driver that cuts a long name may leave no terminator.
const char* Terminated(SQLCHAR (&name)[256]);

// Ends a command: the ODBC return code, sign-extended, goes to the error reporter. A command
// that refused the work (a plug-in error raised, no ODBC call) passes SQL_SUCCESS.
void ReportResult(PluginBlock* block, SQLRETURN rc);
