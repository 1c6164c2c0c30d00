// What the tool checks and tells of characters on their way through the host: a text the host
// cannot send as it stands is refused before anything runs (the host would send a replacement),
// and what the host replaced in values read back is counted on the error output.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace zorvan_sql {

// Whether the host can send `text` unchanged in its character sets; when it cannot, writes which
// character and where (its line and column in the text), naming `what` ("statement", "the table
// name") after `location` (a script's "name:line: "); `show` false keeps the character itself
// out of the message (a password).
bool Sendable(const std::string& text, const std::string& what, std::ostream& errors,
              bool show = true, const std::string& location = "");

// Writes how many characters the host replaced since the last report, if it replaced any.
void ReportReplacements(std::ostream& errors);
// What the host replaced so far, and a way to leave out of the report what it replaced since (in
// rows it stored a second time). The slots past the rows of a partial last block still hold rows
// of the block before, which the plug-in stores again: what those held is counted twice.
std::size_t ReplacementsSoFar();
void ForgetReplacementsSince(std::size_t soFar);

}  // namespace zorvan_sql
