// For tests of the value wrappers: host variables and fields in the emulated host, and buffers
// allocated as a binding allocates them. The data buffer gets exactly GetVariantLength() bytes,
// the size a wrapper may rely on, so the sanitizers see any write or read past it; the
// length/indicator array has one SQLLEN entry per row.
#pragma once

#include <sql.h>

#include <cstring>
#include <memory>
#include <string>

#include "arrays.h"
#include "bridge_fixture.h"
#include "values.h"
#include "variable_store.h"
#include "variant/variant_abstract.h"
#include "variant/variant_var.h"

struct BoundBuffers {
  explicit BoundBuffers(const VariantAbstract& variant)
      : size(static_cast<std::size_t>(variant.GetVariantLength())),
        rows(variant.elementCount > 0 ? variant.elementCount : 1),
        data(new char[size]()),
        lengths(new SQLLEN[static_cast<std::size_t>(rows)]()) {}
  // Fills the data buffer with a byte that no transfer writes, to see exactly what one wrote.
  void Mark(char byte = '\x55') { std::memset(data.get(), byte, size); }
  // What a binding does after copying a value: every empty entry gets the wrapper's length.
  void FillEmptyLengths(const VariantAbstract& variant) {
    for (long row = 0; row < rows; ++row)
      if (lengths[row] == 0) lengths[row] = variant.GetStrLen(row);
  }
  std::string Row(long row, long stride, std::size_t count) const {
    return std::string(data.get() + row * stride, count);
  }
  std::size_t size;
  long rows;
  std::unique_ptr<char[]> data;
  std::unique_ptr<SQLLEN[]> lengths;
};

// The bytes of a value as it lies in a buffer row.
template <typename T>
std::string BytesOf(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

class VariantTest : public BridgeTest {
 protected:
  host::VariableStore& Variables() { return Host().Variables(); }
  void SetVar(const std::string& name, const PA_Variable& value) { Variables().Set(name, value); }
  PA_Variable Var(const std::string& name) { return Variables().Get(name); }
  // The wrapper a binding builds from a pointer to the variable, with its value of that moment.
  template <typename Wrapper = VariantVar>
  std::unique_ptr<Wrapper> Wrap(const std::string& name, char scope = 0) {
    const PA_Variable value = Var(name);
    return std::make_unique<Wrapper>(name.c_str(), value,
                                     static_cast<PA_VariableKind>(host::KindOf(value)), scope);
  }
  int CallsOf(int32_t selector) {
    int n = 0;
    for (int32_t call : Host().Calls()) n += call == selector ? 1 : 0;
    return n;
  }
};
