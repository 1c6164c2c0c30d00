#include "binding/converted_target.h"

#include <cstring>
#include <limits>
#include <new>

#include "binding/buffer_limit.h"
#include "hostapi/odbc.h"
#include "registry/environment.h"
#include "registry/error_codes.h"

namespace {

constexpr int64_t kSmallestStaging = 16;

PointerStruct NoIndicator() {
  PointerStruct none{};
  none.kind = PointerStruct::kUnusable;
  return none;
}

bool IsNumericCType(int16_t cType) {
  return cType == SQL_C_SLONG || cType == SQL_C_SSHORT || cType == SQL_C_DOUBLE ||
         cType == SQL_C_BIT;
}

template <typename T>
T Load(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void Store(unsigned char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

template <typename T>
T Clamped(uint64_t value) {
  const auto top = static_cast<uint64_t>(std::numeric_limits<T>::max());
  return static_cast<T>(value > top ? top : value);
}

}  // namespace

std::unique_ptr<ConvertedTarget> ConvertedTarget::NewConvertedTarget(PointerBlock* value,
                                                                     int32_t attribute,
                                                                     Element element,
                                                                     Direction direction,
                                                                     int32_t rows) {
  PointerStruct valueRecord{};
  PointerStruct noIndicator{};
  if (!Validate(value, nullptr, valueRecord, noIndicator)) return nullptr;
  std::unique_ptr<ConvertedTarget> target = Complete(
      [&] {
        return std::make_unique<ConvertedTarget>(valueRecord, attribute, element, direction);
      });
  if (!target) return nullptr;
  if (!IsNumericCType(target->Value().MapToCType())) {
    Environment::GetEnvironment().SetLastError(kErrValueDoesNotFit);
    return nullptr;
  }
  if (!target->AllocateRows(rows < 1 ? 1 : rows)) {
    RaiseMemoryFailure();
    return nullptr;
  }
  target->rows_ = rows < 1 ? 1 : rows;
  return target;
}

ConvertedTarget::ConvertedTarget(const PointerStruct& value, int32_t attribute, Element element,
                                 Direction direction)
    : BindVar(value, NoIndicator(), attribute),
      element_(element),
      direction_(direction) {}

std::unique_ptr<unsigned char[]> ConvertedTarget::NewDriverBuffer(int32_t capacity) const {
  return std::unique_ptr<unsigned char[]>(
      new (std::nothrow) unsigned char[static_cast<std::size_t>(capacity) * element_]());
}

// True when all three buffers were made for max(rows, the array's elements) elements.
bool ConvertedTarget::AllocateRows(int32_t rows) {
  const VariantAbstract& wrapper = Value();
  const int32_t capacity = std::max({rows, wrapper.elementCount, 1});
  const int64_t stride = static_cast<int64_t>(wrapper.typeSize) * std::max(wrapper.elementSize, 1);
  const int64_t stagingSize =
      std::max({wrapper.GetVariantLength(), stride * capacity, kSmallestStaging});
  if (stagingSize > kLargestBuffer || BufferBytes(capacity, element_) < 0 ||
      BufferBytes(capacity, sizeof(SQLLEN)) < 0)
    return false;
  driver_ = NewDriverBuffer(capacity);
  staging_.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(stagingSize)]());
  lengths_.reset(new (std::nothrow) SQLLEN[static_cast<std::size_t>(capacity)]());
  if (!driver_ || !staging_ || !lengths_) return false;
  capacity_ = capacity;
  return true;
}

void ConvertedTarget::ToHostLayout(int32_t rows) {
  const VariantAbstract& wrapper = Value();
  const int16_t cType = wrapper.MapToCType();
  const int64_t stride = static_cast<int64_t>(wrapper.typeSize) * std::max(wrapper.elementSize, 1);
  for (int32_t row = 0; row < rows; ++row) {
    const unsigned char* from = driver_.get() + static_cast<int64_t>(row) * element_;
    const uint64_t word = element_ == kWord ? Load<SQLUSMALLINT>(from) : Load<SQLULEN>(from);
    unsigned char* to = staging_.get() + row * stride;
    switch (cType) {
      case SQL_C_SLONG: Store(to, Clamped<int32_t>(word)); break;
      case SQL_C_SSHORT:
        // A word keeps its bits (a function table's flag masks); a count is capped.
        Store(to, element_ == kWord ? static_cast<int16_t>(static_cast<uint16_t>(word))
                                    : Clamped<int16_t>(word));
        break;
      case SQL_C_DOUBLE: Store(to, static_cast<double>(word)); break;
      default: Store(to, static_cast<uint8_t>(word != 0)); break;
    }
  }
}

void ConvertedTarget::ToDriverWidth(int32_t rows) {
  const VariantAbstract& wrapper = Value();
  const int16_t cType = wrapper.MapToCType();
  const int64_t stride = static_cast<int64_t>(wrapper.typeSize) * std::max(wrapper.elementSize, 1);
  for (int32_t row = 0; row < rows; ++row) {
    const unsigned char* from = staging_.get() + row * stride;
    int64_t value = 0;
    switch (cType) {
      case SQL_C_SLONG: value = Load<int32_t>(from); break;
      case SQL_C_SSHORT:
        value = element_ == kWord ? Load<uint16_t>(from) : Load<int16_t>(from);
        break;
      case SQL_C_DOUBLE: value = static_cast<int64_t>(Load<double>(from)); break;
      default: value = Load<uint8_t>(from) != 0; break;
    }
    // Neither words nor counts go below 0.
    const uint64_t word = value < 0 ? 0 : static_cast<uint64_t>(value);
    unsigned char* to = driver_.get() + static_cast<int64_t>(row) * element_;
    if (element_ == kWord)
      Store(to, Clamped<SQLUSMALLINT>(word));
    else
      Store(to, static_cast<SQLULEN>(word));
  }
}

int16_t ConvertedTarget::UpdateVar() {
  if (direction_ == kDriverReads) return 0;
  ToHostLayout(rows_);
  return Wrapper().Update(staging_.get(), lengths_.get(), rows_);
}

int16_t ConvertedTarget::UpdateBuffer() {
  if (const int16_t status = Value().UpdateBuffer(staging_.get(), capacity_)) return status;
  ToDriverWidth(capacity_);
  return 0;
}
