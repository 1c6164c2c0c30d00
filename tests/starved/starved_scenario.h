// A realistic session through the plug-in (connect; a table of every common type; a prepared
// insert from arrays, three rows in one execution; a BLOB from a variable; a block fetch into
// arrays to the end; GetData of a text and a BLOB; a catalog call; the diagnostics of a failing
// statement; free; disconnect), run once to count the requests for memory that a refusal can meet,
// then once more for every one of them with that request refused. Every run checks that nothing
// crashed or stayed locked, that the command that met the refusal said so, that a command that
// reported success holds what the database holds, and that the session then goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "binding_commands.h"

// Where the refusal comes from: the host's memory manager, or the plug-in's own allocations.
class Refusal {
 public:
  virtual ~Refusal() = default;
  // Requests counted so far (over the process's or the host's life).
  virtual uint64_t Count() const = 0;
  // Refuse the request numbered `n` on that count; 0 refuses none.
  virtual void Arm(uint64_t n) = 0;
  virtual const char* What() const = 0;
};

class StarvedScenario : public BindingCommands {
 protected:
  void SetUp() override;

  // Runs the session once to count, then once per request with that one refused.
  void Sweep(Refusal& refusal);

 private:
  // One run of the session; `armed` is the request number to refuse (0: none).
  void Run(Refusal& refusal, uint64_t armed);
  // A group of commands that a refusal may break off: run again once when it did (the refusal is
  // spent by then), and it must then go through.
  void Unit(const char* what, const std::function<bool()>& unit);
  // One command. A result in `ok` is success; any other must come from the command that met the
  // refusal, and must report it (11007 to the error handler, or an ODBC error): false then.
  bool Command(const char* what, std::initializer_list<int32_t> ok,
               const std::function<int32_t()>& run);
  bool Fired() const;

  bool Open();
  bool MakeTable();
  bool Insert();
  bool StoreBlob();
  bool FetchAll();
  bool GetDataOfTextAndBlob();
  bool Catalog();
  bool Diagnostics();
  bool Free();

  void ResetVariables();
  // The fetched arrays as text, for comparing one run with the counting run.
  std::string Fetched();

  Refusal* refusal_ = nullptr;
  uint64_t armed_ = 0;
  std::vector<int32_t> handlerCodes_;
  int reported_ = 0;
  std::string absorbed_;  // the commands that met a refusal and succeeded all the same
  std::string refusedIn_;  // the command that met the refusal in this run
  std::string fetchedInFirstRun_;
  int32_t conn_ = 0;
  bool connected_ = false;
  int32_t insert_ = 0, update_ = 0, select_ = 0;
};
