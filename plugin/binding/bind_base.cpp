#include "binding/bind_base.h"

#include <cstdlib>

#include <algorithm>
#include <cstring>

#include "binding/buffer_limit.h"
#include "binding/kept_bindings.h"
#include "binding/value_source.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/variables.h"
#include "variant/variant_var.h"

namespace {

// The widest single answer a driver writes into a value buffer here: an SQLLEN or a double.
constexpr int64_t kWidestAnswer = 8;
constexpr int64_t kSmallestBuffer = 16;
// The first bytes of a kept buffer cleared before every call: room for any fixed-size value and
// a whole string slot.
constexpr int64_t kAlwaysCleared = 256;

}  // namespace

std::unique_ptr<BindBase> BindBase::NewBindBase(PointerBlock* value, PointerBlock* indicator) {
  PointerStruct valueRecord{};
  PointerStruct indicatorRecord{};
  if (!Validate(value, indicator, valueRecord, indicatorRecord)) return nullptr;
  return Complete([&] { return std::make_unique<BindBase>(valueRecord, indicatorRecord); });
}

BindBase* BindBase::ForOneCall(PointerBlock* value, KeptBindings& kept,
                               std::unique_ptr<BindBase>& once) {
  // Uncleared: records of 580 bytes. The checks set what the binding reads of each kind of
  // pointer, and of a refused one its code and message.
  PointerStruct valueRecord;
  PointerStruct noIndicator;
  noIndicator.kind = PointerStruct::kUnusable;
  auto make = [&] { return std::make_unique<BindBase>(valueRecord, noIndicator); };
  // Taken first: the host call that reads the value may move a pointer that lies in a host block.
  PointerDesignation designation;
  if (!PA_GetPointerDesignation(value, designation)) {
    if (!DecodeValuePointer(value, valueRecord)) return nullptr;
    once = Complete(make);
    return once.get();
  }
  PA_Variable& current = kept.Current();
  PA_ReadPointerVariable(value, current);
  const int32_t kind = PA_GetVariableKind(current);
  std::unique_ptr<BindBase>* const keptOne = kept.For(kind);
  BindBase* binding = keptOne != nullptr ? keptOne->get() : nullptr;
  if (binding != nullptr) {
    binding->Retarget(designation);
  } else {
    if (kind == kindUndefined) {
      RaisePluginError(kErrUndeclaredVariable);
      return nullptr;
    }
    uint8_t hostName[kPointerNameBytes];
    const bool readsSameVariable = PA_GetDesignationHostName(designation, hostName);
    valueRecord.kind = PointerStruct::kVariable;
    std::memcpy(valueRecord.target.name, hostName + 1, hostName[0]);
    valueRecord.target.name[hostName[0]] = '\0';
    valueRecord.value = current;
    valueRecord.variableKind = kind;
    valueRecord.scope = designation.scope;
    std::unique_ptr<BindBase>& made = keptOne != nullptr ? *keptOne : once;
    made = Complete(make);
    binding = made.get();
    if (binding != nullptr) {
      binding->designation_ = designation;
      binding->readsSameVariable_ = readsSameVariable;
    }
  }
  // The value read through the pointer is still the variable's once the call has filled the
  // buffer: the driver makes no host call.
  if (binding != nullptr)
    static_cast<VariantVar&>(*binding->value_)
        .CarryCurrent(binding->readsSameVariable_ ? &current : nullptr);
  return binding;
}

void BindBase::Retarget(const PointerDesignation& designation) {
  // A program reading a column into the same variable row after row: the name is as it was.
  if (!(designation == designation_)) {
    uint8_t hostName[kPointerNameBytes];
    readsSameVariable_ = PA_GetDesignationHostName(designation, hostName);
    static_cast<VariantVar&>(*value_).Retarget(hostName, static_cast<char>(designation.scope));
    designation_ = designation;
  }
  // What the last call wrote: the bytes its length entry counts and a terminator, or the whole
  // buffer for a longer value; nothing for a NULL.
  const SQLLEN entry = indicators_[0];
  int64_t written = bufferSize_;
  if (entry == SQL_NULL_DATA) written = 0;
  if (entry >= 0 && entry < bufferSize_) written = static_cast<int64_t>(entry) + 1;
  const int64_t cleared = std::min(bufferSize_, std::max(written, kAlwaysCleared));
  std::memset(data_.get(), 0, static_cast<std::size_t>(cleared));
  // A binding for one call has one row.
  indicators_[0] = 0;
  std::fill(indicators_.get() + 1, indicators_.get() + rowCount_, SQLLEN{0});
}

bool BindBase::Validate(PointerBlock* value, PointerBlock* indicator, PointerStruct& valueRecord,
                        PointerStruct& indicatorRecord) {
  if (!DecodeValuePointer(value, valueRecord)) return false;
  if (TestIndicator(indicator, indicatorRecord)) {
    RaisePluginError(indicatorRecord.errorCode, indicatorRecord.errorMessage);
    return false;
  }
  return true;
}

void BindBase::RaiseMemoryFailure() { RaisePluginError(kErrMemory); }

BindBase::BindBase(const PointerStruct& value, const PointerStruct& indicator)
    : value_(MakeValueWrapper(value)) {
  if (indicator.kind != PointerStruct::kUnusable)
    indicator_ = std::make_unique<VariantIndicator>(
        indicator.target.name, indicator.value,
        static_cast<PA_VariableKind>(indicator.variableKind), static_cast<char>(indicator.scope));
  rowCount_ = value_->elementCount > 0 ? value_->elementCount : 1;
}

// The value wrapper goes first, then the indicator wrapper, then both buffers.
BindBase::~BindBase() {
  value_.reset();
  indicator_.reset();
}

bool BindBase::Allocate() {
  if (!value_) return true;
  bufferSize_ = std::max({value_->GetVariantLength(), kWidestAnswer * rowCount_, kSmallestBuffer});
  // Rows the platform cannot hold in one buffer are refused. A wrapped size would give a small
  // buffer, which the driver and the transfers would fill past its end.
  if (bufferSize_ > kLargestBuffer || BufferBytes(rowCount_, sizeof(SQLLEN)) < 0) return true;
  data_ = driver_buffer::NewArray<char>(static_cast<std::size_t>(bufferSize_));
  if (!data_) return true;
  indicators_ = driver_buffer::NewArray<SQLLEN>(static_cast<std::size_t>(rowCount_));
  return !indicators_;
}

namespace {

// The negative entries ODBC gives a meaning. A driver takes any other (say a data-at-execution
// length of a negative total) as something it is not, and reads its own buffers wrongly.
bool IsOdbcLengthWord(SQLLEN entry) {
  return entry >= 0 || entry == SQL_NULL_DATA || entry == SQL_DATA_AT_EXEC || entry == SQL_NTS ||
         entry == SQL_DEFAULT_PARAM || entry == SQL_COLUMN_IGNORE ||
         entry <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

}  // namespace

int16_t BindBase::UpdateIndicator() {
  if (!std::all_of(indicators_.get(), indicators_.get() + rowCount_, IsOdbcLengthWord))
    return kTransferDoesNotFit;
  // SQL_NTS has the driver look for a NUL in the row, which only a string's slot is sure to hold.
  // A text fills its slot without one, and a shorter text leaves an earlier one's bytes behind
  // it. Any other row goes with the length the wrapper knows.
  if (!value_->TerminatesRows())
    std::replace(indicators_.get(), indicators_.get() + rowCount_, SQLLEN{SQL_NTS}, SQLLEN{0});
  value_->FillStrLens(indicators_.get(), rowCount_);
  // A length from the host's indicator beyond a row's buffer would have the driver read past it:
  // it is cut to the bytes the row has. Special words (NULL, NTS, data at execution) are negative
  // and stay.
  const SQLLEN most = static_cast<SQLLEN>(bufferSize_ / rowCount_);
  for (int32_t row = 0; row < rowCount_; ++row)
    if (indicators_[row] > most) indicators_[row] = most;
  return 0;
}

int16_t BindBase::UpdateVar() {
  if (indicator_) {
    if (const int16_t status = indicator_->Update(indicators_.get(), indicators_.get(), rowCount_))
      return status;
  }
  return value_->Update(data_.get(), indicators_.get(), rowCount_);
}

int16_t BindBase::UpdateBuffer() {
  if (indicator_) {
    if (const int16_t status = indicator_->UpdateBuffer(indicators_.get(), rowCount_)) return status;
  }
  // The value and its length entries from one reading of the host's value.
  struct Held {
    const VariantAbstract& value;
    explicit Held(const VariantAbstract& v) : value(v) { value.HoldCurrent(); }
    ~Held() { value.ReleaseCurrent(); }
  } held(*value_);
  if (const int16_t status = value_->UpdateBuffer(data_.get(), rowCount_)) return status;
  return UpdateIndicator();
}

int16_t BindBase::UpdateBufferAnew() {
  if (!indicator_) std::fill_n(indicators_.get(), rowCount_, SQLLEN{0});
  return BindBase::UpdateBuffer();
}

int16_t BindBase::GetCType(int16_t) { return value_->MapToCType(); }
