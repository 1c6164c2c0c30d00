// A statement-attribute (or descriptor-field) target whose elements the driver reads or writes at
// a width of its own: 16-bit status and operation words, SQLULEN counts. The host sees them as
// longints, or its variable's numeric kind. Every transfer converts between the two layouts.
//
// Owned buffers, all freed by the destructor (or by Fit, once the driver holds their successors):
//   driver   rows x element width bytes, zero-filled, a driver buffer (guarded where the build
//            guards them). Its address goes to the driver, which may keep it until the target is
//            replaced, re-pointed by Fit, or deleted.
//   staging  the same rows in the host variable's layout, for the wrapper's transfers; the driver
//            never sees it.
//   lengths  one zero entry a row, for the wrapper's transfers to the host.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "binding/attribute_target.h"
#include "binding/driver_buffer.h"
#include "binding/odbc_integer.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/odbc.h"
#include "hostapi/records.h"
#include "variant/variant_abstract.h"

class ConvertedTarget final : public AttributeTarget {
 public:
  enum Element : int32_t { kWord = 2, kCount = static_cast<int32_t>(sizeof(SQLULEN)) };
  // kDriverWrites: statuses and counts, copied to the host after the driver ran. kDriverReads:
  // operations, copied from the host before the driver runs and never back.
  enum Direction : int32_t { kDriverWrites, kDriverReads };

  // Numeric host kinds only (longint, integer, real, boolean and their arrays); any other raises
  // 11017. `rows`: elements the driver may use now, at least 1. The buffer also holds every
  // element of a host array.
  static std::unique_ptr<ConvertedTarget> NewConvertedTarget(PointerBlock* value,
                                                             int32_t attribute, Element element,
                                                             Direction direction, int32_t rows);

  ConvertedTarget(std::unique_ptr<VariantAbstract> value, int32_t attribute, Element element,
                  Direction direction);

  // Driver buffer to host: the rows the driver may have used, appended to an array as every
  // binding does. Nothing for a target the driver only reads.
  int16_t UpdateVar() override;
  // Host to driver buffer.
  int16_t UpdateBuffer() override;
  void* GetBufferPointer() override { return driver_.get(); }
  const VariantAbstract& Value() const override { return *value_; }

  int32_t Rows() const { return rows_; }
  // Lets the driver use `rows` elements. When the buffer is too small, a larger one holding the
  // present elements is offered through `repoint(address)`. It replaces the old only when that
  // answers true (the driver took it); else the old stays, as the driver still holds it. False
  // when the driver may not use that many rows: no memory (11007 raised), or the driver refused.
  template <typename Repoint>
  bool Fit(int32_t rows, Repoint repoint);

 private:
  bool AllocateRows(int32_t rows);
  driver_buffer::Array<unsigned char> NewDriverBuffer(int32_t capacity) const;
  // Host layout <-> driver width, for the first `rows` rows. False, nothing written, when a host
  // value the driver reads is no whole number its element can hold.
  OdbcInteger Layout() const;
  void ToHostLayout(int32_t rows);
  bool ToDriverWidth(int32_t rows);

  std::unique_ptr<VariantAbstract> value_;
  Element element_;
  Direction direction_;
  int32_t rows_ = 1;      // elements the driver may use now
  int32_t capacity_ = 0;  // elements both buffers hold
  driver_buffer::Array<unsigned char> driver_;
  std::unique_ptr<unsigned char[]> staging_;
  std::unique_ptr<SQLLEN[]> lengths_;
};

template <typename Repoint>
bool ConvertedTarget::Fit(int32_t rows, Repoint repoint) {
  if (rows < 1) rows = 1;
  if (rows <= capacity_) {
    rows_ = rows;
    return true;
  }
  // The old buffers live until the driver holds the new one.
  driver_buffer::Array<unsigned char> previous = std::move(driver_);
  std::unique_ptr<unsigned char[]> previousStaging = std::move(staging_);
  std::unique_ptr<SQLLEN[]> previousLengths = std::move(lengths_);
  const int32_t previousCapacity = capacity_;
  if (AllocateRows(rows)) {
    std::copy(previous.get(), previous.get() + previousCapacity * element_, driver_.get());
    if (repoint(static_cast<void*>(driver_.get()))) {
      rows_ = rows;
      return true;
    }
  } else {
    // Raised first, so that the caller's 11018 does not stand for a lack of memory.
    RaisePluginError(kErrMemory);
  }
  driver_ = std::move(previous);
  staging_ = std::move(previousStaging);
  lengths_ = std::move(previousLengths);
  capacity_ = previousCapacity;
  return false;
}
