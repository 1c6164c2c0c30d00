// Builds a command's parameter list as the host lays it out, calls the command, and reads the
// parameters back. Parameters are numbered from 1, as the plug-in numbers them.
#pragma once

#include <cstdint>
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
  int AddLong(int32_t value);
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
  void* Entry(int index) const { return entries_.at(index - 1); }
  // The parameter list itself, as the host hands it to the plug-in.
  void** Parameters() { return entries_.data(); }

 private:
  void* AddArea(std::size_t size);

  EmulatedHost& host_;
  std::vector<std::unique_ptr<unsigned char[]>> areas_;
  std::vector<void*> entries_;
  std::vector<int> texts_;
  int32_t result_ = kResultNotWritten;
};

}  // namespace host
