/*
 * Moves numbers between a host variable and a driver buffer whose elements have a width of their
 * own, by way of a staging buffer in the host's layout. Towards the driver, the value wrapper
 * fills staging and each row is then converted; towards the host, the rows are converted first and
 * the wrapper delivers them. The direction given at creation decides whether anything goes back to
 * the host, and whether a host value that does not fit fails the transfer or becomes 0. The
 * factory allocates the buffers before it hands out a target, as each transfer needs them.
 */
#include "binding/converted_target.h"

#include <cstring>
#include <limits>
#include <new>

#include "binding/buffer_limit.h"
#include "binding/odbc_integer.h"
#include "binding/value_source.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/odbc.h"

namespace {

constexpr int64_t kSmallestStaging = 16;

}  // namespace

std::unique_ptr<ConvertedTarget> ConvertedTarget::NewConvertedTarget(PointerBlock* value,
                                                                     int32_t attribute,
                                                                     Element element,
                                                                     Direction direction,
                                                                     int32_t rows) {
  PointerStruct record{};
  if (!DecodeValuePointer(value, record)) return nullptr;
  std::unique_ptr<ConvertedTarget> target;
  try {
    target = std::make_unique<ConvertedTarget>(MakeValueWrapper(record), attribute, element,
                                               direction);
  } catch (const std::bad_alloc&) {
    target.reset();
  }
  if (!target) {
    RaisePluginError(kErrMemory);
    return nullptr;
  }
  // Checked before any buffer is made, because the conversions in both directions are chosen by
  // this C type.
  if (!IsHostNumberType(target->Value().MapToCType())) {
    RaisePluginError(kErrValueDoesNotFit);
    return nullptr;
  }
  const int32_t used = rows < 1 ? 1 : rows;
  if (!target->AllocateRows(used)) {
    RaisePluginError(kErrMemory);
    return nullptr;
  }
  // The capacity is at least this count by now, so a transfer of rows_ rows stays inside the
  // buffers.
  target->rows_ = used;
  return target;
}

ConvertedTarget::ConvertedTarget(std::unique_ptr<VariantAbstract> value, int32_t attribute,
                                 Element element, Direction direction)
    : AttributeTarget(attribute),
      value_(std::move(value)),
      element_(element),
      direction_(direction) {}

driver_buffer::Array<unsigned char> ConvertedTarget::NewDriverBuffer(int32_t capacity) const {
  return driver_buffer::NewArray<unsigned char>(static_cast<std::size_t>(capacity) *
                                                static_cast<std::size_t>(element_));
}

// True when all three buffers were made for max(rows, the array's elements) elements.
bool ConvertedTarget::AllocateRows(int32_t rows) {
  const VariantAbstract& wrapper = *value_;
  // With 3 rows asked for and a host array of 10 elements this gives 10, and 2-byte words then
  // take a driver buffer of 20 bytes.
  const int32_t capacity = std::max({rows, wrapper.elementCount, 1});
  const int64_t stride = static_cast<int64_t>(wrapper.typeSize) * std::max(wrapper.elementSize, 1);
  const int64_t stagingSize =
      std::max({wrapper.GetVariantLength(), stride * capacity, kSmallestStaging});
  // Tested in 64 bits before anything is allocated, since the sizes are cast to size_t below.
  if (stagingSize > kLargestBuffer || BufferBytes(capacity, element_) < 0 ||
      BufferBytes(capacity, sizeof(SQLLEN)) < 0)
    return false;
  driver_ = NewDriverBuffer(capacity);
  // Failure has to come back as null, not as an exception: Fit has moved the old buffers into
  // locals and puts them back after a false return. A throw would free the one the driver still
  // holds.
  staging_.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(stagingSize)]());
  lengths_.reset(new (std::nothrow) SQLLEN[static_cast<std::size_t>(capacity)]());
  if (!driver_ || !staging_ || !lengths_) return false;
  capacity_ = capacity;
  return true;
}

OdbcInteger ConvertedTarget::Layout() const {
  // A word keeps its bits (a function table's flag masks); a count is held to the host's range.
  if (element_ == kWord) return {kOdbcWord.width, false, true};
  return kOdbcULen;
}

void ConvertedTarget::ToHostLayout(int32_t rows) {
  const VariantAbstract& wrapper = *value_;
  const int16_t cType = wrapper.MapToCType();
  const OdbcInteger layout = Layout();
  const int64_t stride = static_cast<int64_t>(wrapper.typeSize) * std::max(wrapper.elementSize, 1);
  for (int32_t row = 0; row < rows; ++row) {
    // Row 3 of 2-byte words is read at byte 6, while its host value goes to 3 times the stride.
    const int64_t value = LoadOdbc(driver_.get() + static_cast<int64_t>(row) * element_, layout);
    OdbcToHost(value, layout, cType, staging_.get() + row * stride);
  }
}

bool ConvertedTarget::ToDriverWidth(int32_t rows) {
  const VariantAbstract& wrapper = *value_;
  const int16_t cType = wrapper.MapToCType();
  const OdbcInteger layout = Layout();
  const int64_t stride = static_cast<int64_t>(wrapper.typeSize) * std::max(wrapper.elementSize, 1);
  int64_t value = 0;
  // What the driver reads is checked row by row before any is written, so it sees all rows or
  // none. What it writes starts as the host's value where that fits, else 0.
  if (direction_ == kDriverReads)
    for (int32_t row = 0; row < rows; ++row)
      if (!HostToOdbc(cType, staging_.get() + row * stride, layout, value)) return false;
  // After the check above, a target the driver reads meets no misfit here, so the 0 applies only
  // to targets the driver writes.
  for (int32_t row = 0; row < rows; ++row) {
    if (!HostToOdbc(cType, staging_.get() + row * stride, layout, value)) value = 0;
    StoreOdbc(driver_.get() + static_cast<int64_t>(row) * element_, layout, value);
  }
  return true;
}

int16_t ConvertedTarget::UpdateVar() {
  if (direction_ == kDriverReads) return 0;
  ToHostLayout(rows_);
  return value_->Update(staging_.get(), lengths_.get(), rows_);
}

int16_t ConvertedTarget::UpdateBuffer() {
  // Takes capacity_ rows, not just rows_, because Fit may later raise rows_ up to capacity_
  // without filling the added rows.
  if (const int16_t status = value_->UpdateBuffer(staging_.get(), capacity_)) return status;
  // A value the driver's word or count cannot hold (a fraction, 1e300, a negative) is refused:
  // the driver's buffer keeps what it held.
  if (!ToDriverWidth(capacity_)) {
    RaisePluginError(kErrNumberOutOfRange);
    return kTransferDoesNotFit;
  }
  return 0;
}
