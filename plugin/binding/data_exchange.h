// A statement's data-at-execution exchange as the plug-in sees it: the values the driver will ask
// for, with the totals announced for them when the execution began, and how much of the value
// asked last the program has sent. The SQLite driver takes an announced total on trust: a value
// left shorter makes it read past its own buffer when the next SQLParamData ends the value, so
// the plug-in holds the program to what it announced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostapi/odbc.h"

class DataExchange {
 public:
  // A new exchange: what the driver needs is not known until the bindings are added.
  void Start();
  // A binding the driver may ask for: the token it was bound with, its C type, and its
  // length/indicator entries as the driver read them, from the first row the operation covers.
  // False when there is no memory for them: the exchange can then only be cancelled.
  bool Add(const void* token, SQLSMALLINT cType, const SQLLEN* entries, int64_t rows);
  // The driver asked for the value bound with `token` (null: it asked for nothing more).
  void Ask(const void* token);
  // A piece went to the driver with this length.
  void Sent(SQLLEN length);
  // The exchange is over (completed, failed or cancelled).
  void End();

  // Whether the driver may be told that the value asked last is complete: false while fewer
  // bytes than its announced total were sent, or when the totals could not be kept.
  bool MayEndValue() const;
  // Whether the totals could not be kept for want of memory.
  bool Unusable() const { return unusable_; }
  // The C type of the value asked last; 0 when none is known.
  SQLSMALLINT AskedCType() const { return asked_ < values_.size() ? values_[asked_].cType : 0; }

 private:
  void ForgetAsked();

  struct Value {
    const void* token;
    SQLSMALLINT cType;
    std::vector<SQLLEN> totals;  // announced totals of the rows asked at execution, in row order
    std::size_t asked = 0;       // how many of them the driver has asked for
  };
  std::vector<Value> values_;
  std::size_t asked_ = SIZE_MAX;  // index of the value asked last
  SQLLEN total_ = -1;  // of the value asked last; -1 when none was announced
  SQLLEN sent_ = 0;
  bool null_ = false;
  bool unusable_ = false;
};
