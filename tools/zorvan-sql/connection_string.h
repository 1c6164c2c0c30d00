// Connection strings (KEY=value;KEY={value; with braces}) read into their attributes, so that the
// tool can connect through a data source of its own made from them, with the user and password
// handed to the connect call and never written anywhere.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zorvan_sql {

struct ConnectionAttributes {
  // In order, keys as written, UID and PWD taken out.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string user;      // UID, when the string has one
  std::string password;  // PWD, when the string has one
  std::string error;     // empty when the string is sound
};

// Refuses a string without DRIVER (a named data source is --dsn's), one naming a DSN, and keys or
// values that an odbc.ini line cannot hold (line breaks, a key with '[', ']' or '=').
ConnectionAttributes ParseConnectionString(const std::string& text);

}  // namespace zorvan_sql
