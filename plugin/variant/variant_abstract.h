// A value wrapper: one host value source (a variable, an array or a table field) seen from the
// ODBC side of a binding. It chooses the C and SQL types, sizes the buffer and copies values
// between the host and the buffer in both directions. The binding layer calls these virtual
// operations only and never needs to know which kind of source it holds.
#pragma once

#include <cstdint>

#include "hostapi/odbc.h"
#include "hostapi/records.h"

// ODBC types and sizes of one host kind.
struct KindMapping {
  int32_t typeSize;
  int32_t elementSize;  // kSizeOfValue: the value's byte size, asked of the host at construction
  int16_t cType;
  int16_t sqlType;
};
constexpr int32_t kSizeOfValue = -1;
// What a kind outside the mapping gets: nothing to bind, nothing to transfer.
constexpr KindMapping kUnmapped{0, 0, 0, 0};

// Statuses of a transfer. A value that was cut is still transferred as far as it fits, but the
// caller must not report it as sent or stored whole.
constexpr int16_t kTransferDone = 0;
constexpr int16_t kTransferRefused = 1;
// The value cannot be moved whole as it stands: longer than its buffer (then cut), or outside
// what its ODBC type can hold (then not written).
constexpr int16_t kTransferDoesNotFit = 2;

class VariantAbstract {
 public:
  virtual ~VariantAbstract() = default;
  VariantAbstract(const VariantAbstract&) = delete;
  VariantAbstract& operator=(const VariantAbstract&) = delete;

  // Buffer to host: stores the rows of `buffer`, with their length/indicator entries (may be
  // null), into the host. A transfer status: cut when the driver had more bytes than the buffer.
  virtual int16_t Update(void* buffer, SQLLEN* lengths, int64_t rowCount);
  // Host to buffer: writes the host's current value into `buffer`, which holds at least
  // GetVariantLength() bytes. A transfer status: refused, nothing written, for a value that has
  // no form in the C type; cut when a value did not fit its row.
  virtual int16_t UpdateBuffer(void* buffer, int64_t rowCount) const;
  // The length that goes into an empty length/indicator entry of `row` (from 0): the bytes of
  // character or binary data that UpdateBuffer writes for that row, SQL_NTS, 0, or SQL_NULL_DATA
  // for an array row past the array's present elements.
  virtual int32_t GetStrLen(int64_t row) const;
  // GetStrLen of each row whose entry is 0, stored in that entry. One pass over the rows, so a
  // wrapper reads the host's value once for all of them.
  virtual void FillStrLens(SQLLEN* entries, int64_t rowCount) const;
  // Between the two, every reading of the host's value gives the first one. For a transfer and
  // its length entries, between which nothing changes the value. Nothing for a wrapper that reads
  // the host afresh anyway.
  virtual void HoldCurrent() const {}
  virtual void ReleaseCurrent() const {}
  // Whether every row that UpdateBuffer writes ends with a NUL inside the row (strings do), so
  // SQL_NTS may stand for its length.
  virtual bool TerminatesRows() const;
  virtual int16_t MapToCType() const;
  virtual int16_t MapToSQLDataType() const;
  // Rewrites the host pointer record so that it designates the wrapped variable or field.
  virtual void GetVarPointer(PointerBlock*& pointer) const;

  // Bytes of data one buffer needs for all rows: rows of typeSize x max(elementSize, 1) bytes,
  // one per element (at least one). Computed in 64 bits: a large text array needs more than a
  // 32-bit count holds, and a wrapped count would under-size the buffer.
  int64_t GetVariantLength() const;
  // Bytes of data that the host's present value would need with the same rows: more than
  // GetVariantLength() when a text has outgrown its slot or a picture or BLOB its size at binding.
  virtual int64_t PresentVariantLength() const;
  // Splits seconds into hours, minutes and seconds. Every division truncates toward zero, so a
  // negative count gives non-positive parts.
  static void SecToTime(int64_t seconds, short* hours, short* minutes, short* secondsOut);

  // Fixed by the derived constructor and never changed afterwards: the buffer layout must not
  // move while the driver holds the buffer's address.
  int32_t elementCount = 0;  // elements of a wrapped array at construction; 0 for a scalar
  int32_t typeSize = 0;      // bytes of one unit; 0 for a kind that is not mapped
  int32_t elementSize = 0;   // units in one element of a character or binary kind; else 0

 protected:
  VariantAbstract() = default;
  // The element size of a mapping; `hostBytes()` is asked only for a kind sized by its value. A
  // picture handle too short for its trailer reports a negative size. That is no data, and it
  // would make the buffer length negative.
  template <typename HostBytes>
  static int32_t ElementSizeOf(const KindMapping& mapping, HostBytes hostBytes) {
    if (mapping.elementSize != kSizeOfValue) return mapping.elementSize;
    const int32_t bytes = hostBytes();
    return bytes > 0 ? bytes : 0;
  }
  // Bytes from one row to the next.
  int64_t RowStride() const {
    return static_cast<int64_t>(typeSize) * (elementSize > 0 ? elementSize : 1);
  }
};
