// The wrapper of a host variable or host array, designated by its name. Every transfer reads the
// variable again by that name, so it sends and updates what the variable holds at that moment.
// The value captured at binding time only fixes the sizes of the buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "hostapi/arrays.h"
#include "hostapi/pointers.h"
#include "hostapi/records.h"
#include "variant/variant_abstract.h"

class VariantVar : public VariantAbstract {
 public:
  // Longest name kept: host names are shorter, but a pointer record could claim more.
  static constexpr int kNameCapacity = 50;

  // `name` is the name as the variable's pointer holds it, in the host's characters; a null name
  // leaves it empty. The element count and the picture or BLOB size are taken from `value` here,
  // never refreshed.
  VariantVar(const char* name, PA_Variable value, PA_VariableKind kind, char scope);

  int16_t Update(void* buffer, SQLLEN* lengths, int64_t rowCount) override;
  int16_t UpdateBuffer(void* buffer, int64_t rowCount) const override;
  int32_t GetStrLen(int64_t row) const override;
  void FillStrLens(SQLLEN* entries, int64_t rowCount) const override;
  bool TerminatesRows() const override;
  int64_t PresentVariantLength() const override;
  int16_t MapToCType() const override;
  int16_t MapToSQLDataType() const override;
  void GetVarPointer(PointerBlock*& pointer) const override;

  // Designates another variable of the same kind, whose name `hostName` is as
  // PA_GetDesignationHostName gives it. The kind's sizes must not depend on the value, so the
  // buffer layout stays the one made for this wrapper, and the value captured then stays too.
  void Retarget(const uint8_t (&variableHostName)[kPointerNameBytes], char variableScope);

  // `record` is the variable's value at the next transfer, which changes it and writes it back,
  // asking the host for nothing more (null: the transfer reads the variable by name). For a
  // binding filled by one ODBC call right after the pointer was read into `record`, when nothing
  // can have changed the variable meanwhile. The record must outlive that transfer.
  void CarryCurrent(PA_Variable* record) { carried = record; }
  void HoldCurrent() const override;
  void ReleaseCurrent() const override;
  const uint8_t* HostName() const { return hostName; }

  const char* Name() const { return name; }
  PA_VariableKind Kind() const { return kind; }

 protected:
  // The variable's value now, and writing a changed copy back under the same name: one host
  // read and one host write per transfer.
  PA_Variable ReadCurrent() const;
  // The same for a transfer that changes the value and writes it back: the carried record itself
  // (read once, never copied), else `fresh`, read from the host.
  PA_Variable& CurrentToChange(PA_Variable& fresh) {
    if (carried == nullptr) return ReadCurrentInto(fresh);
    PA_Variable& record = *carried;
    carried = nullptr;
    return record;
  }
  void WriteBack(const PA_Variable& current) const;

  // Rows of the buffer that a host-to-buffer transfer covers: the row count, within the rows the
  // buffer was made for.
  int64_t BufferRows(int64_t rowCount) const;
  // Of those rows, the ones that the array in `current` has an element for now. The array may
  // have been empty at binding, or have shrunk since. The rest are sent as NULL.
  static int64_t PresentRows(const PA_Variable& current, int64_t rows);

  // Appends `rowCount` elements to the array in `current`, growing it once. `store(index, row)`
  // sets element `index` (1-based) from buffer row `row`. False when the host did not let the
  // array grow by every row: then nothing is stored and the array keeps its old elements.
  template <typename Store>
  static bool AppendRows(PA_Variable& current, int64_t rowCount, Store store);
  // AppendRows for a real, integer, longint or date array, whose stores make no host call:
  // `store(run, index, row)` goes through one ElementRun over the new elements.
  template <typename Store>
  static bool AppendRun(PA_Variable& current, int64_t rowCount, Store store);

 private:
  // `fresh` read from the host, by name.
  PA_Variable& ReadCurrentInto(PA_Variable& fresh) const;
  int32_t LookUpTypeSize() const;
  int32_t LookUpVarSize() const;
  const KindMapping& Mapping() const;
  void MakeHostName();

  // The array kinds whose elements travel row by row.
  bool IsRowArray() const;
  // False for the kinds whose length the driver knows from the C type.
  bool HasStrLen() const;
  // GetStrLen of `row` with the host's value already read.
  int32_t StrLenOf(const PA_Variable& current, int64_t row) const;

  // A transfer status: refused when a row could not be stored; does not fit when one was stored
  // cut to the host's element.
  int16_t StoreAppended(PA_Variable& current, const void* buffer, const SQLLEN* lengths,
                        int64_t rowCount) const;

  char scope;
  PA_Variable value;
  PA_VariableKind kind;
  char name[kNameCapacity + 1];
  // The name the transfers reach the variable by: the pointer's bytes, length-prefixed, sent to
  // the host unconverted. A pointer names an interprocess variable without the prefix (its scope
  // says so), so the scope chooses the host's interprocess variables. The process variable of the
  // same name is never reached instead.
  uint8_t hostName[1 + kNameCapacity];
  // The record CarryCurrent gave, until the transfer that takes it.
  mutable PA_Variable* carried = nullptr;
  // While held: the value as first read since (read when first wanted).
  mutable bool holding = false;
  mutable bool held = false;
  mutable PA_Variable heldValue{};
  // While held, for a text or text array: each row's text size as the transfer asked it of the
  // host, -1 where it did not. Sized at construction, so holding allocates nothing.
  mutable std::vector<int32_t> heldCounts;
  // The text size of element `element` (0 for a text variable), kept while held.
  template <typename Count>
  int32_t CountOnce(int32_t element, Count count) const;
};

template <typename Store>
bool VariantVar::AppendRows(PA_Variable& current, int64_t rowCount, Store store) {
  const int32_t present = PA_GetArrayNbElements(current);
  if (present < 0) return false;
  if (rowCount <= 0) return true;
  // No array holds more than 2^31 - 1 elements: rows beyond that cannot be kept.
  if (rowCount > static_cast<int64_t>(INT32_MAX) - present) return false;
  const int32_t wanted = present + static_cast<int32_t>(rowCount);
  PA_ResizeArray(&current, wanted);
  if (PA_GetArrayNbElements(current) != wanted) return false;
  for (int32_t index = present + 1; index <= wanted; ++index)
    store(index, static_cast<int64_t>(index - present - 1));
  return true;
}

template <typename Store>
bool VariantVar::AppendRun(PA_Variable& current, int64_t rowCount, Store store) {
  std::optional<ElementRun> run;  // reached after the resize, which may move the block
  return AppendRows(current, rowCount, [&](int32_t index, int64_t row) {
    if (!run) run.emplace(current, index, PA_GetArrayNbElements(current));
    store(*run, index, row);
  });
}

template <typename Count>
int32_t VariantVar::CountOnce(int32_t element, Count count) const {
  const int64_t index = kind == kindText ? 0 : static_cast<int64_t>(element) - 1;
  if (!holding || index < 0 || index >= static_cast<int64_t>(heldCounts.size())) return count();
  int32_t& kept = heldCounts[static_cast<std::size_t>(index)];
  if (kept < 0) kept = count();
  return kept;
}
