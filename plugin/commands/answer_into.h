// The getters that hand one driver answer to a host variable (information, attributes, descriptor
// fields), and the setters that send one host value. Both use a short-lived binding on the pointer
// parameter, whose buffer goes to the driver once.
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

// `call(buffer, bufferLength, reportedLength)` makes the ODBC call. bufferLength is the room the
// driver may write (AnswerRoom); reportedLength is an int64_t the call sets when the driver
// reports a length. The answer, of `form`, reaches the host whatever the driver returned. A
// character answer into a numeric variable is refused (11017) before the driver is called. The
// binding is deleted before the command reports.
template <typename Call>
void AnswerInto(PluginBlock* block, int16_t pointerIndex, AnswerForm form, Call call) {
  std::unique_ptr<BindBase> binding =
      BindBase::NewBindBase(PointerParameterCopy(block, pointerIndex).Get(), nullptr);
  if (!binding || !TakesAnswer(*binding, form)) return ReportResult(block, SQL_SUCCESS);
  int64_t reported = 0;
  const SQLRETURN rc = call(binding->GetBufferPointer(), AnswerRoom(*binding), reported);
  RaiseTransferFailure(DeliverAnswer(*binding, reported, form));
  ReportResult(block, rc);
}

// The setters: the host's value in a short-lived binding's buffer, given to `call(binding)`.
// A value that cannot be sent as it stands is reported, and the driver is not called. So is an
// error `call` raised while answering SQL_SUCCESS (a number out of range).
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

// The length a setter passes: the wrapper's length of its first row.
SQLINTEGER ValueLength(const BindBase& binding);
// A 16-bit buffer length for `room`. A larger room is offered as the most a 16-bit length can
// say, never as a wrapped (negative or smaller) number.
SQLSMALLINT BufferLength16(SQLLEN room);
