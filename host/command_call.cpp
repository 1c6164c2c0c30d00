/*
 * Keeps a command's parameters as a list of pointers, passes that list to the host, and reads
 * values back through the same pointers, so what the command changed is seen. The Add methods for
 * values put down an area and its entry together, and the number they return serves the readers
 * later.
 */
#include "command_call.h"

#include <cstring>
#include <stdexcept>

namespace host {

CommandCall::~CommandCall() {
  // The handle is read from the record only now, so if the command put another text there, that
  // one is released.
  for (int index : texts_) host_.Handles().Dispose(TextRecord(index).handle);
  // The bytes go back to the stack or heap they came from.
  ASAN_UNPOISON_MEMORY_REGION(inlineAreas_, sizeof inlineAreas_);
}

int CommandCall::AddEntryBeyond(void* entry) {
  if (moreEntries_.empty()) moreEntries_.assign(inlineEntries_, inlineEntries_ + count_);
  moreEntries_.push_back(entry);
  // push_back may move the vector's storage, so the pointer is taken again after each one.
  entries_ = moreEntries_.data();
  return static_cast<int>(++count_);
}

// Past the inline bytes, an area of its own in the heap.
void* CommandCall::AddHeapArea(std::size_t size) {
  areas_.emplace_back(new unsigned char[size]());
  void* area = areas_.back().get();
  AddEntry(area);
  return area;
}

int CommandCall::AddString(const std::string& utf8) {
  EmulatedHost::WriteHostString(utf8, static_cast<uint8_t*>(AddArea(256)));
  return static_cast<int>(count_);
}

int CommandCall::AddText(const std::string& utf8) {
  TextParameter text{0, host_.NewText(utf8)};
  text.length = static_cast<int16_t>(host_.Handles().Size(text.handle));
  std::memcpy(AddArea(sizeof text), &text, sizeof text);
  texts_.push_back(static_cast<int>(count_));
  return texts_.back();
}

int CommandCall::AddEmptyText() {
  AddArea(sizeof(TextParameter));
  texts_.push_back(static_cast<int>(count_));
  return texts_.back();
}

// Stores the pointer without copying, so the caller's record must stay alive while the command
// runs and while it is read back.
int CommandCall::AddRaw(void* record) { return AddEntry(record); }

void* CommandCall::Entry(int index) const {
  if (index < 1 || static_cast<std::size_t>(index) > count_)
    throw std::out_of_range("no parameter " + std::to_string(index));
  return entries_[index - 1];
}

int32_t CommandCall::Run(int32_t selector) {
  // A command without parameters gets a null list, not a pointer to an empty one.
  result_ = host_.Invoke(selector, count_ == 0 ? nullptr : entries_);
  return result_;
}

int32_t CommandCall::RunFromAnotherThread(int32_t selector) {
  result_ = host_.InvokeFromAnotherThread(selector, count_ == 0 ? nullptr : entries_);
  return result_;
}

int32_t CommandCall::Long(int index) const {
  int32_t value;
  std::memcpy(&value, Entry(index), sizeof value);
  return value;
}

std::string CommandCall::String(int index) const {
  return EmulatedHost::ReadHostString(static_cast<const uint8_t*>(Entry(index)));
}

TextParameter CommandCall::TextRecord(int index) const {
  TextParameter text;
  std::memcpy(&text, Entry(index), sizeof text);
  return text;
}

std::string CommandCall::Text(int index) const { return host_.TextOf(TextRecord(index).handle); }

}  // namespace host
