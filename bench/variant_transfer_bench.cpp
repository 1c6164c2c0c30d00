// Array transfers between host arrays and ODBC buffers, in both directions, for the fixed-size
// longint rows and the 16000-byte text rows. The emulated host answers in this process, as in the
// unit tests, so the figures include the host's side of every callback.
#include <benchmark/benchmark.h>
#include <sql.h>

#include <cstring>
#include <memory>
#include <string>

#include "arrays.h"
#include "emulated_host.h"
#include "hostapi/hostcall.h"
#include "values.h"
#include "variable_store.h"
#include "variant/variant_var.h"

namespace {

constexpr int32_t kRows = 10000;

// The emulated host, called back as the real one would be.
class InProcessHost {
 public:
  InProcessHost() {
    gCallZorvan = &host::EmulatedHost::Callback;
    PA_UseCStrings();
    PA_UseAnsiCharacters();
    // Without the test aids, as the end-to-end benchmarks run.
    host_.RecordCalls(false);
    host_.Handles().MoveOnEveryResize(false);
  }
  ~InProcessHost() { gCallZorvan = nullptr; }
  host::EmulatedHost& Host() { return host_; }

 private:
  host::EmulatedHost host_;
};

PA_Variable LongintArray(host::EmulatedHost& h) {
  PA_Variable array = host::NewArray(h.Handles(), kindArrayLongint, kRows);
  for (int32_t i = 1; i <= kRows; ++i) host::PutElement(array, i, i * 7);
  return array;
}

PA_Variable TextArray(host::EmulatedHost& h) {
  PA_Variable array = host::NewArray(h.Handles(), kindArrayText, kRows);
  for (int32_t i = 1; i <= kRows; ++i) {
    TextElement element{0, h.NewText("row number " + std::to_string(i))};
    element.length = static_cast<int16_t>(h.Handles().Size(element.handle));
    host::PutElement(array, i, element);
  }
  return array;
}

using ArrayMaker = PA_Variable (*)(host::EmulatedHost&);

// A host array variable bound as a binding binds it: the wrapper made from its value, a data
// buffer of the wrapper's length and one length entry per row.
class BoundArray {
 public:
  explicit BoundArray(ArrayMaker make)
      : make_(make), variant_(Bind(process_.Host(), make)),
        data_(new char[static_cast<std::size_t>(variant_.GetVariantLength())]()),
        lengths_(new SQLLEN[kRows]()) {}
  VariantVar& Variant() { return variant_; }
  char* Data() { return data_.get(); }
  SQLLEN* Lengths() { return lengths_.get(); }
  void FillLengths() {
    for (int32_t row = 0; row < kRows; ++row) lengths_[row] = variant_.GetStrLen(row);
  }
  // Gives the variable its bound value again (an append grows it by every row).
  void Reset() { process_.Host().Variables().Set("rows", make_(process_.Host())); }

 private:
  static VariantVar Bind(host::EmulatedHost& h, ArrayMaker make) {
    h.Variables().Set("rows", make(h));
    const PA_Variable bound = h.Variables().Get("rows");
    return VariantVar("rows", bound, static_cast<PA_VariableKind>(host::KindOf(bound)), 0);
  }
  InProcessHost process_;
  ArrayMaker make_;
  VariantVar variant_;
  std::unique_ptr<char[]> data_;
  std::unique_ptr<SQLLEN[]> lengths_;
};

template <ArrayMaker Make>
void HostToBuffer(benchmark::State& state) {
  BoundArray array(Make);
  for (auto _ : state) {
    array.Variant().UpdateBuffer(array.Data(), kRows);
    benchmark::DoNotOptimize(array.Data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// As a binding sends rows: the copy, then the length of every row whose entry is empty.
template <ArrayMaker Make>
void HostToBufferWithLengths(benchmark::State& state) {
  BoundArray array(Make);
  for (auto _ : state) {
    array.Variant().UpdateBuffer(array.Data(), kRows);
    array.FillLengths();
    benchmark::DoNotOptimize(array.Lengths());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

template <ArrayMaker Make>
void BufferToHost(benchmark::State& state) {
  BoundArray array(Make);
  array.Variant().UpdateBuffer(array.Data(), kRows);
  array.FillLengths();
  for (auto _ : state) {
    state.PauseTiming();
    array.Reset();
    state.ResumeTiming();
    array.Variant().Update(array.Data(), array.Lengths(), kRows);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(HostToBuffer<LongintArray>)->Name("LongintArray/HostToBuffer")->Unit(benchmark::kMicrosecond);
BENCHMARK(BufferToHost<LongintArray>)->Name("LongintArray/BufferToHost")->Unit(benchmark::kMicrosecond);
BENCHMARK(HostToBuffer<TextArray>)->Name("TextArray/HostToBuffer")->Unit(benchmark::kMillisecond);
BENCHMARK(HostToBufferWithLengths<TextArray>)
    ->Name("TextArray/HostToBufferWithLengths")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BufferToHost<TextArray>)->Name("TextArray/BufferToHost")->Unit(benchmark::kMillisecond);
