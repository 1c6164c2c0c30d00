// The getters that hand one driver answer to a host variable (information, attributes, descriptor
// fields): a short-lived binding on the pointer parameter, whose buffer and length go to the
// driver once, and whose answer reaches the host whatever the driver returned.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/bind_base.h"
#include "binding/single_answer.h"
#include "binding/transfer_status.h"
#include "commands/command_support.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "hostapi/pointers.h"

// `call(buffer, bufferLength, reportedLength)` makes the ODBC call; bufferLength is the wrapper's
// element size (0 for a numeric kind), reportedLength an int64_t the call sets when the driver
// reports a length. The binding is deleted before the command reports.
template <typename Call>
void AnswerInto(PluginBlock* block, int16_t pointerIndex, Call call, AnswerShape shape = {}) {
  std::unique_ptr<BindBase> binding =
      BindBase::NewBindBase(PointerParameterCopy(block, pointerIndex).Get(), nullptr);
  if (!binding) return ReportResult(block, SQL_SUCCESS);
  int64_t reported = 0;
  const SQLRETURN rc = call(binding->GetBufferPointer(), binding->ElementSize(), reported);
  RaiseTransferFailure(DeliverAnswer(*binding, reported, shape));
  ReportResult(block, rc);
}

// The setters: the host's value in a short-lived binding's buffer, given to `call(binding)`.
// A value that cannot be sent as it stands is reported, and the driver is not called.
template <typename Call>
void ValueFrom(PluginBlock* block, int16_t pointerIndex, Call call) {
  std::unique_ptr<BindBase> binding =
      BindBase::NewBindBase(PointerParameterCopy(block, pointerIndex).Get(), nullptr);
  if (!binding) return ReportResult(block, SQL_SUCCESS);
  if (const int16_t status = binding->UpdateBuffer()) {
    RaiseTransferFailure(status);
    return ReportResult(block, SQL_SUCCESS);
  }
  ReportResult(block, call(*binding));
}

// What a setter passes by value: the 32-bit integer at the start of the buffer.
SQLPOINTER LeadingInteger(BindBase& binding);
// The length a setter passes: the wrapper's length of its first row.
SQLINTEGER ValueLength(const BindBase& binding);
