#include "binding/data_exchange.h"

#include <new>

void DataExchange::Start() { End(); }

bool DataExchange::Add(const void* token, SQLSMALLINT cType, const SQLLEN* entries, int64_t rows) {
  try {
    Value value{token, cType, {}};
    for (int64_t row = 0; row < rows; ++row) {
      const SQLLEN entry = entries[row];
      if (entry == SQL_DATA_AT_EXEC) value.totals.push_back(-1);  // no total announced
      if (entry <= SQL_LEN_DATA_AT_EXEC_OFFSET)
        value.totals.push_back(SQL_LEN_DATA_AT_EXEC_OFFSET - entry);
    }
    if (!value.totals.empty()) values_.push_back(std::move(value));
    return true;
  } catch (const std::bad_alloc&) {
    unusable_ = true;
    return false;
  }
}

void DataExchange::Ask(const void* token) {
  ForgetAsked();
  for (std::size_t i = 0; i < values_.size(); ++i) {
    Value& value = values_[i];
    if (value.token != token || token == nullptr) continue;
    asked_ = i;
    // A driver asks for the rows of a parameter array in order, each by the array's own address.
    if (value.asked < value.totals.size()) total_ = value.totals[value.asked++];
    return;
  }
}

void DataExchange::Sent(SQLLEN length) {
  if (length == SQL_NULL_DATA) null_ = true;
  if (length > 0 && sent_ <= total_) sent_ += length;  // counted no further than the total
}

void DataExchange::End() {
  values_.clear();
  unusable_ = false;
  ForgetAsked();
}

void DataExchange::ForgetAsked() {
  asked_ = SIZE_MAX;
  total_ = -1;
  sent_ = 0;
  null_ = false;
}

bool DataExchange::MayEndValue() const {
  if (unusable_) return false;
  const SQLSMALLINT cType = AskedCType();
  // A value of a fixed-size type goes whole in one piece, whatever total was announced.
  const bool byLength = cType == SQL_C_CHAR || cType == SQL_C_BINARY;
  return !byLength || null_ || total_ < 0 || sent_ >= total_;
}
