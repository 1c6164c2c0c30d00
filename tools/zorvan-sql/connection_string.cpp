/*
 * Splits a connection string in one pass from left to right, each turn of the loop reading one key
 * with its plain or braced value and checking both before storing them. The first problem ends the
 * loop with its message in error, and the attributes are then emptied, so error has to be tested
 * before the rest is used. User and password go to their own fields and never into the attribute
 * list.
 */
#include "connection_string.h"

#include <algorithm>
#include <cctype>

namespace zorvan_sql {
namespace {

// Cuts only spaces and tabs, so a line break at either end survives for the checks on keys and
// values.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Upper(std::string text) {
  // toupper is undefined for negative values other than EOF, hence the unsigned char for bytes
  // above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

ConnectionAttributes ParseConnectionString(const std::string& text) {
  ConnectionAttributes parsed;
  bool hasDriver = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t equals = text.find('=', at);
    if (equals == std::string::npos) {
      if (!Trimmed(text.substr(at)).empty()) parsed.error = "an attribute without '='";
      break;
    }
    const std::string key = Trimmed(text.substr(at, equals - at));
    std::string value;
    std::size_t next = equals + 1;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
    if (next < text.size() && text[next] == '{') {
      // Braces keep ';' and '='; a '}' inside is doubled.
      bool closed = false;
      for (++next; next < text.size(); ++next) {
        // Of {a;b}}c} the pair gives one '}' and the last one closes, leaving a;b}c.
        if (text[next] == '}') {
          if (next + 1 < text.size() && text[next + 1] == '}') {
            value += '}';
            ++next;
            continue;
          }
          closed = true;
          ++next;
          break;
        }
        value += text[next];
      }
      if (!closed) {
        parsed.error = "a '{' without its '}'";
        break;
      }
      // Only blanks may stand between the closing brace and the next ';'.
      const std::size_t end = text.find(';', next);
      if (!Trimmed(text.substr(next, end == std::string::npos ? std::string::npos : end - next)).empty()) {
        parsed.error = "text after a '}'";
        break;
      }
      next = end == std::string::npos ? text.size() : end + 1;
    } else {
      const std::size_t end = text.find(';', next);
      value = Trimmed(text.substr(next, end == std::string::npos ? std::string::npos : end - next));
      next = end == std::string::npos ? text.size() : end + 1;
    }
    at = next;
    const std::string name = Upper(key);
    if (key.empty() || key.find_first_of("[]=\r\n") != std::string::npos) {
      parsed.error = "an attribute name an odbc.ini line cannot hold";
      break;
    }
    // The message names the key alone, so a password is not repeated in it.
    if (value.find_first_of("\r\n") != std::string::npos) {
      parsed.error = "a value of " + key + " on more than one line";
      break;
    }
    if (name == "DSN" || name == "FILEDSN") {
      parsed.error = "a connection string naming a data source: use --dsn";
      break;
    }
    if (name == "UID") {
      parsed.user = value;
    } else if (name == "PWD") {
      parsed.password = value;
    } else {
      hasDriver = hasDriver || name == "DRIVER";
      parsed.attributes.emplace_back(key, value);
    }
  }
  // An earlier error is kept, since a loop cut short may not have reached DRIVER.
  if (parsed.error.empty() && !hasDriver) parsed.error = "a connection string without DRIVER";
  if (!parsed.error.empty()) parsed.attributes.clear();
  return parsed;
}

}  // namespace zorvan_sql
