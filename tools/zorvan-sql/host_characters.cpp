/*
 * Guards both ways through the host: a text is tested with host::FirstUnsendable before it is
 * sent, and the replacements made in values read back are reported as a warning. The host keeps
 * one running count of them, which a report takes, so the next warning starts again at zero. Both
 * messages depend on the character sets in force.
 */
#include "host_characters.h"

#include "charset.h"

namespace zorvan_sql {

bool Sendable(const std::string& text, const std::string& what, std::ostream& errors, bool show,
              const std::string& location) {
  const auto unsendable = host::FirstUnsendable(text);
  if (!unsendable) return true;
  errors << location << "error: " << what << " not sent: ";
  if (show)
    errors << "its line " << unsendable->line << ", column " << unsendable->column << " holds "
           << unsendable->shown << ": ";
  else
    errors << "a character of it: ";
  errors << unsendable->why;
  if (host::HostCharsets() == host::Charsets::kClassic)
    errors << " (the classic character sets; the utf-8 ones would send it)";
  errors << '\n';
  return false;
}

std::size_t ReplacementsSoFar() { return host::ReplacedCharacters(); }

// Takes the whole count and adds back the earlier one: noted at 3 and now 5, it stands at 3 again.
void ForgetReplacementsSince(std::size_t soFar) {
  host::TakeReplacedCharacters();
  host::CountReplacedCharacters(soFar);
}

void ReportReplacements(std::ostream& errors) {
  const std::size_t replaced = host::TakeReplacedCharacters();
  if (replaced == 0) return;
  const bool one = replaced == 1;
  if (host::HostCharsets() == host::Charsets::kUtf8)
    errors << "warning: the host replaced " << replaced
           << (one ? " sequence that is no UTF-8" : " sequences that are no UTF-8") << " with U+FFFD";
  else
    errors << "warning: the host replaced " << replaced << (one ? " character" : " characters")
           << " that its Mac Roman cannot hold with '?'";
  errors << '\n';
}

}  // namespace zorvan_sql
