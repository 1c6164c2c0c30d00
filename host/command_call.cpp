#include "command_call.h"

#include <cstring>

namespace host {

CommandCall::~CommandCall() {
  for (int index : texts_) host_.Handles().Dispose(TextRecord(index).handle);
}

void* CommandCall::AddArea(std::size_t size) {
  areas_.emplace_back(new unsigned char[size]());
  entries_.push_back(areas_.back().get());
  return areas_.back().get();
}

int CommandCall::AddLong(int32_t value) {
  std::memcpy(AddArea(sizeof value), &value, sizeof value);
  return static_cast<int>(entries_.size());
}

int CommandCall::AddString(const std::string& utf8) {
  EmulatedHost::WriteHostString(utf8, static_cast<uint8_t*>(AddArea(256)));
  return static_cast<int>(entries_.size());
}

int CommandCall::AddText(const std::string& utf8) {
  TextParameter text{0, host_.NewText(utf8)};
  text.length = static_cast<int16_t>(host_.Handles().Size(text.handle));
  std::memcpy(AddArea(sizeof text), &text, sizeof text);
  texts_.push_back(static_cast<int>(entries_.size()));
  return texts_.back();
}

int CommandCall::AddEmptyText() {
  AddArea(sizeof(TextParameter));
  texts_.push_back(static_cast<int>(entries_.size()));
  return texts_.back();
}

int CommandCall::AddRaw(void* record) {
  entries_.push_back(record);
  return static_cast<int>(entries_.size());
}

int32_t CommandCall::Run(int32_t selector) {
  result_ = host_.Invoke(selector, entries_.empty() ? nullptr : entries_.data());
  return result_;
}

int32_t CommandCall::RunFromAnotherThread(int32_t selector) {
  result_ = host_.InvokeFromAnotherThread(selector, entries_.empty() ? nullptr : entries_.data());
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
