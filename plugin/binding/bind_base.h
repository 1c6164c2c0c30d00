// A binding: one host variable, array or field (and an optional longint indicator) tied to a data
// buffer and a length/indicator array of its own, whose addresses go to the driver.
//
// Owned buffers (both made by Allocate, both freed by the destructor, nothing else frees them):
//   data        max(GetVariantLength(), 8 x rows, 16) bytes, zero-filled: the rows the wrapper
//               lays out, and room for the widest single answer a driver writes (an 8-byte
//               SQLLEN), or a C type wider than the row that a parameter's SQL type asks for.
//   indicators  one SQLLEN per row, zero-filled.
// The driver may hold both addresses from the binding call until the binding is deleted. Whoever
// deletes a binding the driver knows must have told the driver first.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "binding/driver_buffer.h"
#include "hostapi/odbc.h"
#include "hostapi/pointers.h"
#include "hostapi/records.h"
#include "variant/variant_abstract.h"
#include "variant/variant_indicator.h"

class BindBase {
 public:
  // Validates both pointers (the indicator pointer may be null), builds and allocates. Null, with
  // the error raised, on a failure.
  static std::unique_ptr<BindBase> NewBindBase(PointerBlock* value, PointerBlock* indicator);
  // A binding without indicator for one call that fills it (SQLGetData), over before the command
  // returns. A variable of a kind whose buffer does not depend on its value gets the binding
  // `kept` holds for its kind (made on first use), set on that variable and cleared. Any other
  // target gets a new one in `once`. Null, with the error raised, when the pointer is refused or
  // there is no memory.
  static BindBase* ForOneCall(PointerBlock* value, class KeptBindings& kept,
                              std::unique_ptr<BindBase>& once);

  // Decode a value or indicator pointer into `record`. True on failure, with the error's code and
  // message in the record.
  static bool TestVariable(PointerBlock* pointer, PointerStruct& record);
  static bool TestIndicator(PointerBlock* pointer, PointerStruct& record);

  BindBase(const PointerStruct& value, const PointerStruct& indicator);
  virtual ~BindBase();
  BindBase(const BindBase&) = delete;
  BindBase& operator=(const BindBase&) = delete;

  // True on failure.
  bool Allocate();
  // Every indicator entry that is exactly 0, or SQL_NTS for a row that holds no terminator, gets
  // the wrapper's length of its row. A length beyond a row's buffer is cut to it. Always 0.
  int16_t UpdateIndicator();

  // Buffer to host: the indicator variable first, then the value. 0, or the first non-zero
  // status of a wrapper.
  virtual int16_t UpdateVar();
  // Host to buffer, the same way round.
  virtual int16_t UpdateBuffer();
  // UpdateBuffer for a value the driver is about to read as the host has it now. Without an
  // indicator variable every length entry is computed afresh. One kept from an earlier fetch or
  // execution would cut a longer value, send stale bytes after a shorter one, or send a NULL the
  // program cannot undo.
  int16_t UpdateBufferAnew();
  void* GetBufferPointer() { return data_.get(); }
  // The C type to declare for the data buffer; the argument is an SQL type.
  virtual int16_t GetCType(int16_t sqlType);
  // The C type the driver was last given for the buffer (0 before any binding call): what it
  // reads a data-at-execution piece as.
  int16_t BoundCType() const { return boundCType_; }
  void SetBoundCType(int16_t cType) { boundCType_ = cType; }

  const VariantAbstract& Value() const { return *value_; }
  SQLLEN* Indicators() { return indicators_.get(); }
  bool HasIndicatorVariable() const { return indicator_ != nullptr; }
  // Rows of the buffers: the wrapper's element count at binding, at least 1. Fixed for life.
  int32_t RowCount() const { return rowCount_; }
  // What goes to the driver as the length of one row's buffer.
  SQLLEN ElementSize() const { return value_->elementSize; }
  int64_t BufferSize() const { return bufferSize_; }

 protected:
  // The factories' first steps: both pointers decoded into zero-filled records; false with the
  // first fault raised.
  static bool Validate(PointerBlock* value, PointerBlock* indicator, PointerStruct& valueRecord,
                       PointerStruct& indicatorRecord);
  // Their last steps: the object that `make` builds, allocated; null with 11007 pending when
  // either fails.
  template <typename Make>
  static auto Complete(Make make) -> decltype(make());
  static void RaiseMemoryFailure();

 private:
  // A kept binding set on another variable of its kind. Wherever the last call may have written,
  // the buffer and indicators read as 0, as in a new binding.
  void Retarget(const PointerDesignation& designation);

 private:
  std::unique_ptr<VariantAbstract> value_;
  std::unique_ptr<VariantIndicator> indicator_;
  // Freed with the binding, which the driver's use of their addresses never outlives.
  driver_buffer::Array<char> data_;
  driver_buffer::Array<SQLLEN> indicators_;
  int64_t bufferSize_ = 0;
  int32_t rowCount_ = 1;
  int16_t boundCType_ = 0;
  // Of a binding for one call: the pointer it was last made or set for, and whether a read by
  // that pointer's name reaches the variable the pointer reads.
  PointerDesignation designation_{};
  bool readsSameVariable_ = false;
};

template <typename Make>
auto BindBase::Complete(Make make) -> decltype(make()) {
  decltype(make()) binding;
  try {
    binding = make();
  } catch (const std::bad_alloc&) {
    binding.reset();
  }
  if (binding && binding->Allocate()) binding.reset();
  if (!binding) RaiseMemoryFailure();
  return binding;
}
