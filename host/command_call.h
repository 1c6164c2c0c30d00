// Builds a command's parameter list as the host lays it out, calls the command, and reads the
// parameters back. Parameters are numbered from 1, as the plug-in numbers them.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emulated_host.h"

namespace host {

class CommandCall {
 public:
  explicit CommandCall(EmulatedHost& host) : host_(host) {}
  // Releases the texts still held by text parameters, as the host does after a call.
  ~CommandCall();
  CommandCall(const CommandCall&) = delete;
  CommandCall& operator=(const CommandCall&) = delete;

  // Each returns the new parameter's number.
  int AddLong(int32_t value) {
    std::memcpy(AddArea(sizeof value), &value, sizeof value);
    return static_cast<int>(count_);
  }
  int AddString(const std::string& utf8);
  int AddText(const std::string& utf8);
  // A text record holding no handle, as for an output text.
  int AddEmptyText();
  // An entry that points at caller-owned memory (a pointer record, a value record).
  int AddRaw(void* record);

  // Calls the command; returns the result slot, kResultNotWritten when the command wrote none.
  int32_t Run(int32_t selector);
  // The same from another thread than the host's (see EmulatedHost::InvokeFromAnotherThread).
  int32_t RunFromAnotherThread(int32_t selector);
  int32_t Result() const { return result_; }

  int32_t Long(int index) const;
  std::string String(int index) const;
  std::string Text(int index) const;
  TextParameter TextRecord(int index) const;
  // Throws std::out_of_range for a number that names no parameter.
  void* Entry(int index) const;
  // The parameter list itself, as the host hands it to the plug-in.
  void** Parameters() { return entries_; }

 private:
  // A zero-filled area of `size` bytes, which the next entry points at. The inline areas are
  // followed by a gap poisoned for AddressSanitizer, so that it sees a command read or write past
  // a parameter as it would past a block of its own.
  void* AddArea(std::size_t size) {
    const std::size_t taken = (size + kGap + 15) / 16 * 16;
    if (taken > kInlineBytes - inlineUsed_) return AddHeapArea(size);
    unsigned char* area = inlineAreas_ + inlineUsed_;
    inlineUsed_ += taken;
    std::memset(area, 0, size);
    ASAN_POISON_MEMORY_REGION(area + size, taken - size);
    AddEntry(area);
    return area;
  }
  void* AddHeapArea(std::size_t size);
  int AddEntry(void* entry) {
    if (count_ >= kInlineEntries) return AddEntryBeyond(entry);
    inlineEntries_[count_] = entry;
    return static_cast<int>(++count_);
  }
  int AddEntryBeyond(void* entry);

  // A host lays a command's parameters out on its own stack: those of every command fit here, so
  // that building one allocates nothing; a longer list goes on in the heap.
  static constexpr std::size_t kInlineEntries = 16;
  static constexpr std::size_t kInlineBytes = 2048;
  static constexpr std::size_t kGap = 16;

  EmulatedHost& host_;
  alignas(16) unsigned char inlineAreas_[kInlineBytes];
  std::size_t inlineUsed_ = 0;
  std::vector<std::unique_ptr<unsigned char[]>> areas_;  // the areas beyond the inline bytes
  void* inlineEntries_[kInlineEntries];
  std::vector<void*> moreEntries_;  // every entry, once there are more than kInlineEntries
  void** entries_ = inlineEntries_;
  std::size_t count_ = 0;
  std::vector<int> texts_;
  int32_t result_ = kResultNotWritten;
};

}  // namespace host
