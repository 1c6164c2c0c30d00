/*
 * Manages the arrays and counters whose addresses the driver keeps between calls, and fits them to
 * the row-set or parameter-set size. HoldTarget builds a target from the host's pointer, sends its
 * values and passes it to HoldBinding, which stores it in the statement's bindings and gives the
 * driver its address. Before a call that uses rows, ReadyForRows checks the bound buffers, then
 * enlarges the targets, then resends the values the driver reads. The kShapes table drives both
 * paths; the fetch bookmark is not in it and is handled apart.
 */
#include "commands/attribute_targets.h"

#include <algorithm>
#include <climits>

#include "binding/converted_target.h"
#include "binding/read_only_target.h"
#include "binding/transfer_status.h"
#include "commands/command_support.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/odbc.h"
#include "registry/statement.h"

namespace {

struct TargetShape {
  SQLINTEGER attribute;
  ConvertedTarget::Element element;
  ConvertedTarget::Direction direction;
  SQLINTEGER sizeAttribute;  // 0: a single count
};

constexpr TargetShape kShapes[] = {
    {SQL_ATTR_ROW_STATUS_PTR, ConvertedTarget::kWord, ConvertedTarget::kDriverWrites,
     SQL_ATTR_ROW_ARRAY_SIZE},
    {SQL_ATTR_ROW_OPERATION_PTR, ConvertedTarget::kWord, ConvertedTarget::kDriverReads,
     SQL_ATTR_ROW_ARRAY_SIZE},
    {SQL_ATTR_PARAM_STATUS_PTR, ConvertedTarget::kWord, ConvertedTarget::kDriverWrites,
     SQL_ATTR_PARAMSET_SIZE},
    {SQL_ATTR_PARAM_OPERATION_PTR, ConvertedTarget::kWord, ConvertedTarget::kDriverReads,
     SQL_ATTR_PARAMSET_SIZE},
    {SQL_ATTR_ROWS_FETCHED_PTR, ConvertedTarget::kCount, ConvertedTarget::kDriverWrites, 0},
    {SQL_ATTR_PARAMS_PROCESSED_PTR, ConvertedTarget::kCount, ConvertedTarget::kDriverWrites, 0},
};

const TargetShape* ShapeOf(SQLINTEGER attribute) {
  for (const TargetShape& shape : kShapes)
    if (shape.attribute == attribute) return &shape;
  return nullptr;
}

// Rows the driver may use now; one when the driver cannot say.
int32_t RowsOf(Statement& statement, SQLINTEGER sizeAttribute) {
  if (sizeAttribute == 0) return 1;
  // Capped before the cast: a size of 3000000000 becomes 2147483647 instead of a negative count.
  return static_cast<int32_t>(std::min<SQLULEN>(RowsInUse(statement, sizeAttribute), INT32_MAX));
}

// Sends a target's host values into its buffer; false with the error raised when they cannot go.
bool Send(AttributeTarget& target) {
  const int16_t status = target.UpdateBuffer();
  RaiseTransferFailure(status);
  return status == kTransferDone;
}

}  // namespace

SQLRETURN HoldBinding(Statement& statement, std::unique_ptr<AttributeTarget> target,
                      const GiveAddress& give) {
  // Number, address and length are read now because the move below empties `target`. Moving the
  // pointer leaves the object where it is, so the address still holds when the driver gets it.
  const int32_t attribute = target->Number();
  void* address = target->GetBufferPointer();
  const auto length = static_cast<SQLINTEGER>(target->Value().GetStrLen(0));
  // The earlier target stays alive until the driver has been given the new one.
  std::unique_ptr<AttributeTarget> displaced =
      statement.Bindings().AddStmtBind(std::move(target));
  const SQLRETURN rc = give(address, length);
  if (!SQL_SUCCEEDED(rc)) {
    // The driver kept the earlier address (or none): that target stays, the refused one goes.
    if (displaced)
      statement.Bindings().AddStmtBind(std::move(displaced));
    else
      statement.Bindings().RemoveStmtBind(attribute);
  }
  return rc;
}

SQLRETURN HoldTarget(Statement& statement, SQLINTEGER attribute, PointerBlock* pointer,
                     const GiveAddress& give) {
  const TargetShape* shape = ShapeOf(attribute);
  if (shape == nullptr) {
    // Any other attribute without a shape is refused here, before the driver is called.
    if (attribute != SQL_ATTR_FETCH_BOOKMARK_PTR) return SQL_ERROR;
    // The driver reads the bookmark at later bookmark fetches.
    std::unique_ptr<ReadOnlyTarget> bookmark =
        ReadOnlyTarget::NewReadOnlyTarget(pointer, attribute);
    if (!bookmark || !Send(*bookmark)) return SQL_SUCCESS;
    return HoldBinding(statement, std::move(bookmark), give);
  }
  std::unique_ptr<ConvertedTarget> target = ConvertedTarget::NewConvertedTarget(
      pointer, attribute, shape->element, shape->direction,
      RowsOf(statement, shape->sizeAttribute));
  // The buffer is filled before the driver learns its address. If the send fails, the new target
  // is dropped and the earlier one is still held.
  if (!target || !Send(*target)) return SQL_SUCCESS;
  return HoldBinding(statement, std::move(target), give);
}

bool GrowAttributeTargets(Statement& statement) {
  const SQLHSTMT handle = statement.Handle();
  for (const TargetShape& shape : kShapes) {
    // The cast gives null both when nothing is held and when the held target is not a
    // ConvertedTarget; either way there is nothing to enlarge.
    auto* target =
        dynamic_cast<ConvertedTarget*>(statement.Bindings().FindStmtBind(shape.attribute));
    if (target == nullptr) continue;
    const bool fits = target->Fit(RowsOf(statement, shape.sizeAttribute), [&](void* address) {
      return SQL_SUCCEEDED(SQLSetStmtAttr(handle, shape.attribute, address, 0));
    });
    if (!fits) {
      RaisePluginError(kErrTooManyRows);
      return false;
    }
  }
  return true;
}

bool FitAttributeTargets(Statement& statement, RowUse use) {
  // Most statements hold none: nothing to look up at every fetch.
  if (!statement.Bindings().HoldsTargets()) return true;
  // Growth covers row and parameter targets alike, whatever `use` is; only the resending below is
  // narrowed to this call's size.
  if (!GrowAttributeTargets(statement)) return false;
  const SQLINTEGER sizeAttribute =
      use == RowUse::kColumns ? SQL_ATTR_ROW_ARRAY_SIZE : SQL_ATTR_PARAMSET_SIZE;
  for (const TargetShape& shape : kShapes) {
    // What passes is SQL_ATTR_ROW_OPERATION_PTR for columns and SQL_ATTR_PARAM_OPERATION_PTR for
    // parameters.
    if (shape.direction != ConvertedTarget::kDriverReads || shape.sizeAttribute != sizeAttribute)
      continue;
    AttributeTarget* target = statement.Bindings().FindStmtBind(shape.attribute);
    if (target != nullptr && !Send(*target)) return false;
  }
  if (use != RowUse::kColumns) return true;
  AttributeTarget* bookmark = statement.Bindings().FindStmtBind(SQL_ATTR_FETCH_BOOKMARK_PTR);
  return bookmark == nullptr || Send(*bookmark);
}

bool ReadyForRows(Statement& statement, RowUse use) {
  const bool fits =
      use == RowUse::kColumns
          ? FitsBoundRows(statement, SQL_ATTR_ROW_ARRAY_SIZE,
                          statement.Bindings().ColumnRowsBound())
          : FitsBoundRows(statement, SQL_ATTR_PARAMSET_SIZE,
                          statement.Bindings().ParamRowsBound());
  // When the bound buffers are too small, the held targets are neither enlarged nor resent.
  return fits && FitAttributeTargets(statement, use);
}
