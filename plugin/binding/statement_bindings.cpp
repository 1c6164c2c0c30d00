/*
 * Applies a few shared templates to the three lists. Adding or taking out a binding gives the
 * caller ownership of the one that leaves the list, whereas the Drop methods destroy theirs at
 * once, so the driver must have let go of those buffers by then. Transfers follow list order and
 * stop at the first non-zero status, with the later bindings left untouched. A binding's buffer
 * address doubles as its data-at-execution token, which ties the exchange and the pointer lookup
 * to the same bindings.
 */
#include "binding/statement_bindings.h"

#include <algorithm>
#include <climits>

namespace {

template <typename Binding>
std::unique_ptr<Binding> Replace(std::vector<std::unique_ptr<Binding>>& list,
                                 std::unique_ptr<Binding> binding) {
  // Room first: a push that failed after the walk would delete the displaced binding while the
  // driver still holds its buffers. Throws (nothing changed) when there is no room.
  list.reserve(list.size() + 1);
  std::unique_ptr<Binding> displaced;
  // Read before `binding` is moved into the list, which leaves it null.
  const int32_t number = binding->Number();
  // Taking out the same number before the push keeps numbers unique in a list. The new binding
  // goes to the end: replacing 1 in 1, 2, 3 leaves 2, 3, 1, and transfers then run in that order.
  for (auto it = list.begin(); it != list.end();) {
    if ((*it)->Number() == number) {
      displaced = std::move(*it);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  list.push_back(std::move(binding));
  return displaced;
}

// Bindings ahead of the failing one have already been transferred, and nothing here undoes that.
template <typename Binding, typename Transfer>
int16_t Refresh(const std::vector<std::unique_ptr<Binding>>& list, Transfer transfer) {
  for (const auto& binding : list)
    if (const int16_t status = transfer(*binding)) return status;
  return 0;
}

template <typename Binding>
int32_t FewestRows(const std::vector<std::unique_ptr<Binding>>& list) {
  // Starting at the largest value lets an empty list set no limit: bindings of 100 and 20 rows
  // give 20, none gives INT32_MAX.
  int32_t fewest = INT32_MAX;
  for (const auto& binding : list) fewest = std::min(fewest, binding->RowCount());
  return fewest;
}

template <typename Binding>
bool Designate(const std::vector<std::unique_ptr<Binding>>& list, void* token,
               PointerBlock*& pointer) {
  for (const auto& binding : list) {
    // Matches by address alone, so the token must be exactly the buffer pointer and not one inside
    // the buffer.
    if (binding->GetBufferPointer() == token) {
      binding->Value().GetVarPointer(pointer);
      return true;
    }
  }
  return false;
}

template <typename Binding>
bool AddToExchange(DataExchange& exchange, const std::vector<std::unique_ptr<Binding>>& list,
                   int64_t firstRow) {
  for (const auto& binding : list) {
    // A binding of 10 rows with `firstRow` 4 passes 6 entries, starting at its fifth. One with no
    // row left is skipped, which also keeps the indicator pointer inside its array.
    const int64_t rows = binding->RowCount() - firstRow;
    if (rows > 0 &&
        !exchange.Add(binding->GetBufferPointer(), binding->BoundCType(),
                      binding->Indicators() + firstRow, rows))
      return false;
  }
  return true;
}

}  // namespace

bool StatementBindings::StartDataExchange(bool columns, int64_t firstRow) {
  exchange.Start();
  // A negative row would place the indicator pointer before the array and inflate the row count.
  if (firstRow < 0) firstRow = 0;
  return columns ? AddToExchange(exchange, bindVars, firstRow)
                 : AddToExchange(exchange, params, firstRow);
}

StatementBindings::~StatementBindings() {
  // The explicit drops fix the order. Left to themselves, the members would be destroyed in
  // reverse of their declaration, attribute targets first.
  DropBindVar(true);
  DropParam();
  DropStmtBind();
}

std::unique_ptr<BindVar> StatementBindings::AddBindVar(std::unique_ptr<BindVar> binding) {
  return Replace(bindVars, std::move(binding));
}

std::unique_ptr<BindParam> StatementBindings::AddParam(std::unique_ptr<BindParam> binding) {
  return Replace(params, std::move(binding));
}

std::unique_ptr<AttributeTarget> StatementBindings::AddStmtBind(
    std::unique_ptr<AttributeTarget> target) {
  return Replace(stmtBinds, std::move(target));
}

namespace {

// Ownership moves out before the erase, so the binding and its buffers outlive their list entry.
template <typename Binding>
std::unique_ptr<Binding> TakeOut(std::vector<std::unique_ptr<Binding>>& list, int32_t number) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->Number() == number) {
      std::unique_ptr<Binding> removed = std::move(*it);
      list.erase(it);
      return removed;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<BindVar> StatementBindings::Unbind(int32_t column) {
  return TakeOut(bindVars, column);
}

std::unique_ptr<AttributeTarget> StatementBindings::RemoveStmtBind(int32_t attribute) {
  return TakeOut(stmtBinds, attribute);
}

std::unique_ptr<BindParam> StatementBindings::RemoveParam(int32_t number) {
  return TakeOut(params, number);
}

void StatementBindings::DropBindVar(bool all) {
  // remove_if shifts the kept bindings forward in their order, and erase then destroys the rest.
  // With `all` false only number 0 stays.
  bindVars.erase(std::remove_if(bindVars.begin(), bindVars.end(),
                                [all](const auto& binding) { return all || binding->Number() != 0; }),
                 bindVars.end());
}

void StatementBindings::DropParam() { params.clear(); }

void StatementBindings::DropStmtBind() { stmtBinds.clear(); }

bool StatementBindings::LookupVarPointer(void* token, PointerBlock*& pointer) const {
  // A null token means that the driver asked for nothing, so it must not be compared with buffer
  // addresses.
  if (token == nullptr) return false;
  // Parameters are searched only when no column has the buffer.
  return Designate(bindVars, token, pointer) || Designate(params, token, pointer);
}

AttributeTarget* StatementBindings::FindStmtBind(int32_t attribute) const {
  for (const auto& binding : stmtBinds)
    if (binding->Number() == attribute) return binding.get();
  return nullptr;
}

int32_t StatementBindings::ColumnRowsBound() const { return FewestRows(bindVars); }

int32_t StatementBindings::ParamRowsBound() const { return FewestRows(params); }

int16_t StatementBindings::UpdateBindVar() {
  return Refresh(bindVars, [](BindVar& binding) { return binding.UpdateVar(); });
}

int16_t StatementBindings::UpdateBindVarBuffer() {
  return Refresh(bindVars, [](BindVar& binding) { return binding.UpdateBufferAnew(); });
}

int16_t StatementBindings::UpdateBookmarkBuffer() {
  for (const auto& binding : bindVars)
    if (binding->Number() == 0) return binding->UpdateBuffer();
  // Having no bookmark column counts as success, since there is nothing to fill.
  return 0;
}

int16_t StatementBindings::UpdateBindVarButBookmarks() {
  return Refresh(bindVars, [](BindVar& binding) -> int16_t {
    // Reporting column 0 as done lets the walk go on to the next column while the program's
    // bookmark variable keeps its value.
    return binding.Number() == 0 ? kTransferDone : binding.UpdateVar();
  });
}

int16_t StatementBindings::UpdateParamIn() {
  return Refresh(params, [](BindParam& binding) { return binding.UpdateBuffer(); });
}

int16_t StatementBindings::UpdateParamOut() {
  return Refresh(params, [](BindParam& binding) { return binding.UpdateVar(); });
}

int16_t StatementBindings::UpdateStmtBindVar() {
  return Refresh(stmtBinds, [](AttributeTarget& target) { return target.UpdateVar(); });
}
