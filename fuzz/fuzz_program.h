// The language of the fuzzer's programs, shared by the target that runs them (zorvan_fuzz.cpp) and
// the seeds written in it (fuzz_seeds.cpp). An input is read byte by byte, front to back:
//   flags (bit 0: compiled database), one size byte for each declared variable, then steps.
//   A step is an op byte: below kCommandOps the command op % 59 + 1 with its parameters, each
//   chosen by the bytes that follow as its kind says (commands/command_parameters.h); else a host
//   event (Event) and its bytes.
#pragma once

#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "command_numbers.h"
#include "hostapi/records.h"

namespace fuzz {

constexpr int kMaxSteps = 64;
constexpr uint8_t kCommandOps = 236;  // four ops for each command, the rest host events

// The first byte of an ID parameter (a connection or statement ID); the next byte picks which.
enum IdMode : uint8_t { IdLive, IdReleased, IdOther, IdSmall, IdRaw };
// The first byte of a pointer parameter.
enum PointerMode : uint8_t {
  PtrVariable,      // a declared variable: next byte picks it from the host's list
  PtrNil,
  PtrElement,       // an element: the variable, then the index (kIndices, or 4 raw bytes)
  PtrField,         // a field of table 1: next byte % 13 is its number (200 and up: other tables)
  PtrTable,         // a whole table: next byte % 4
  PtrUndeclared,
  PtrInterprocess,  // an interprocess variable
  PtrWrongKind,     // compiled: a record of another kind around a variable's pointer
  PtrBadClass,      // a variable's pointer with a pointer class the host never makes
};
enum Event : uint8_t {
  EventRetype,             // a variable gets a value of another kind: variable, kind, size
  EventResize,             // a variable gets a new value of its kind: variable, size
  EventUndeclare,          // variable
  EventRefuseMemory,       // the plug-in's n-th memory request from now on is refused: n
  EventAllowMemory,
  EventHandler,            // ODBC_SetErrorHandler with one of the fuzzer's methods
  EventMode,               // interpreted <-> compiled
  EventRecord,             // a new current record in table 1
  EventAttributeRoundTrip,  // attribute, value, statement
  EventRowRoundTrip,        // connection, 4 bytes of number, text length, text
  EventThrow,               // the n-th memory request from now throws into the plug-in: n, kind
};
constexpr uint8_t kEventCount = EventThrow + 1;

// Numbers that commands take: attributes, information types, diagnostic and descriptor fields,
// types, options, lengths, and values that wrap when cut to 16 bits or to the int32 range.
inline constexpr int32_t kNumbers[] = {
    // wrapping and boundary values
    -2, 32767, 32768, 65534, 65535, 65536, 2147483646, -395810712, INT32_MIN, INT32_MAX, -1, 0, 1,
    // statement attributes
    SQL_ATTR_ASYNC_ENABLE, SQL_ATTR_CONCURRENCY, SQL_ATTR_CURSOR_TYPE, SQL_ATTR_CURSOR_SCROLLABLE,
    SQL_ATTR_CURSOR_SENSITIVITY, SQL_ATTR_ENABLE_AUTO_IPD, SQL_ATTR_FETCH_BOOKMARK_PTR,
    SQL_ATTR_KEYSET_SIZE, SQL_ATTR_MAX_LENGTH, SQL_ATTR_MAX_ROWS, SQL_ATTR_METADATA_ID,
    SQL_ATTR_NOSCAN, SQL_ATTR_PARAM_BIND_OFFSET_PTR, SQL_ATTR_PARAM_BIND_TYPE,
    SQL_ATTR_PARAM_OPERATION_PTR, SQL_ATTR_PARAM_STATUS_PTR, SQL_ATTR_PARAMS_PROCESSED_PTR,
    SQL_ATTR_PARAMSET_SIZE, SQL_ATTR_QUERY_TIMEOUT, SQL_ATTR_RETRIEVE_DATA,
    SQL_ATTR_ROW_ARRAY_SIZE, SQL_ATTR_ROW_BIND_OFFSET_PTR, SQL_ATTR_ROW_BIND_TYPE,
    SQL_ATTR_ROW_NUMBER, SQL_ATTR_ROW_OPERATION_PTR, SQL_ATTR_ROW_STATUS_PTR,
    SQL_ATTR_ROWS_FETCHED_PTR, SQL_ATTR_SIMULATE_CURSOR, SQL_ATTR_USE_BOOKMARKS, SQL_ROWSET_SIZE,
    SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC, SQL_ATTR_IMP_ROW_DESC, SQL_ATTR_IMP_PARAM_DESC,
    // connection and environment attributes
    SQL_ATTR_ACCESS_MODE, SQL_ATTR_AUTOCOMMIT, SQL_ATTR_LOGIN_TIMEOUT, SQL_ATTR_TRACE,
    SQL_ATTR_TRACEFILE, SQL_ATTR_TRANSLATE_LIB, SQL_ATTR_TRANSLATE_OPTION, SQL_ATTR_TXN_ISOLATION,
    SQL_ATTR_CURRENT_CATALOG, SQL_ATTR_ODBC_CURSORS, SQL_ATTR_QUIET_MODE, SQL_ATTR_PACKET_SIZE,
    SQL_ATTR_CONNECTION_TIMEOUT, SQL_ATTR_CONNECTION_DEAD, SQL_ATTR_AUTO_IPD,
    SQL_ATTR_ODBC_VERSION, SQL_ATTR_CONNECTION_POOLING, SQL_ATTR_CP_MATCH, SQL_ATTR_OUTPUT_NTS,
    // information types
    SQL_DRIVER_NAME, SQL_DRIVER_VER, SQL_DBMS_NAME, SQL_DBMS_VER, SQL_SERVER_NAME,
    SQL_DATA_SOURCE_NAME, SQL_MAX_CONCURRENT_ACTIVITIES, SQL_MAX_DRIVER_CONNECTIONS,
    SQL_CURSOR_COMMIT_BEHAVIOR, SQL_TXN_CAPABLE, SQL_GETDATA_EXTENSIONS, SQL_SCROLL_OPTIONS,
    SQL_IDENTIFIER_QUOTE_CHAR, SQL_KEYWORDS, SQL_MAX_IDENTIFIER_LEN, SQL_ODBC_INTERFACE_CONFORMANCE,
    SQL_DEFAULT_TXN_ISOLATION, SQL_CATALOG_NAME_SEPARATOR, SQL_USER_NAME, SQL_DRIVER_HDBC,
    SQL_DRIVER_HENV, SQL_DRIVER_HSTMT, SQL_DTC_TRANSITION_COST, SQL_ASYNC_MODE,
    // diagnostic fields
    SQL_DIAG_RETURNCODE, SQL_DIAG_NUMBER, SQL_DIAG_ROW_COUNT, SQL_DIAG_SQLSTATE, SQL_DIAG_NATIVE,
    SQL_DIAG_MESSAGE_TEXT, SQL_DIAG_DYNAMIC_FUNCTION, SQL_DIAG_CLASS_ORIGIN,
    SQL_DIAG_SUBCLASS_ORIGIN, SQL_DIAG_CONNECTION_NAME, SQL_DIAG_SERVER_NAME,
    SQL_DIAG_DYNAMIC_FUNCTION_CODE, SQL_DIAG_CURSOR_ROW_COUNT, SQL_DIAG_ROW_NUMBER,
    SQL_DIAG_COLUMN_NUMBER,
    // descriptor fields and column attributes
    SQL_DESC_COUNT, SQL_DESC_TYPE, SQL_DESC_LENGTH, SQL_DESC_OCTET_LENGTH_PTR, SQL_DESC_PRECISION,
    SQL_DESC_SCALE, SQL_DESC_DATETIME_INTERVAL_CODE, SQL_DESC_NULLABLE, SQL_DESC_INDICATOR_PTR,
    SQL_DESC_DATA_PTR, SQL_DESC_NAME, SQL_DESC_UNNAMED, SQL_DESC_OCTET_LENGTH, SQL_DESC_ALLOC_TYPE,
    SQL_DESC_ARRAY_SIZE, SQL_DESC_ARRAY_STATUS_PTR, SQL_DESC_BIND_OFFSET_PTR, SQL_DESC_BIND_TYPE,
    SQL_DESC_ROWS_PROCESSED_PTR, SQL_DESC_CONCISE_TYPE, SQL_DESC_AUTO_UNIQUE_VALUE,
    SQL_DESC_BASE_COLUMN_NAME, SQL_DESC_BASE_TABLE_NAME, SQL_DESC_CASE_SENSITIVE,
    SQL_DESC_CATALOG_NAME, SQL_DESC_DISPLAY_SIZE, SQL_DESC_FIXED_PREC_SCALE, SQL_DESC_LABEL,
    SQL_DESC_LITERAL_PREFIX, SQL_DESC_LOCAL_TYPE_NAME, SQL_DESC_NUM_PREC_RADIX,
    SQL_DESC_PARAMETER_TYPE, SQL_DESC_SCHEMA_NAME, SQL_DESC_SEARCHABLE, SQL_DESC_TABLE_NAME,
    SQL_DESC_TYPE_NAME, SQL_DESC_UNSIGNED, SQL_DESC_UPDATABLE, SQL_DESC_DATETIME_INTERVAL_PRECISION,
    // SQL types
    SQL_CHAR, SQL_NUMERIC, SQL_DECIMAL, SQL_INTEGER, SQL_SMALLINT, SQL_FLOAT, SQL_REAL, SQL_DOUBLE,
    SQL_VARCHAR, SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, SQL_LONGVARCHAR, SQL_BINARY,
    SQL_VARBINARY, SQL_LONGVARBINARY, SQL_BIGINT, SQL_TINYINT, SQL_BIT, SQL_WCHAR, SQL_WVARCHAR,
    SQL_WLONGVARCHAR, SQL_GUID, SQL_INTERVAL_DAY, SQL_ALL_TYPES,
    // options, lengths and function numbers
    SQL_NTS, SQL_NULL_DATA, SQL_DATA_AT_EXEC, SQL_LEN_DATA_AT_EXEC_OFFSET, -105, -116,
    SQL_API_ODBC3_ALL_FUNCTIONS, SQL_API_SQLFETCHSCROLL, SQL_ADD, SQL_UPDATE_BY_BOOKMARK,
    SQL_DELETE_BY_BOOKMARK, SQL_FETCH_BY_BOOKMARK, SQL_FETCH_BOOKMARK, SQL_CURSOR_KEYSET_DRIVEN,
    SQL_CURSOR_DYNAMIC, SQL_CURSOR_STATIC, SQL_CONCUR_LOCK, SQL_CONCUR_ROWVER, SQL_ROLLBACK,
    SQL_BEST_ROWID, SQL_ROWVER, SQL_INDEX_ALL, SQL_QUICK, SQL_ENSURE, 16000, 15999, 256, 255, 80, 81,
};
constexpr uint8_t kNumberCount = sizeof kNumbers / sizeof kNumbers[0];
static_assert(sizeof kNumbers / sizeof kNumbers[0] < 230, "room for small numbers after the list");

// The data source of the private configuration; its database is a fresh in-memory one at each
// connection.
inline constexpr const char* kDataSource = "ZorvanDemo";
inline constexpr const char* kSchema[] = {
    ("CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s VARCHAR(20), x TEXT, d DATE, "
     "b BLOB)"),
    "CREATE TABLE u (id INTEGER, n INTEGER, name VARCHAR(80))",
    "CREATE INDEX u_id ON u (id)",
    "INSERT INTO t VALUES (1, 10, 1.5, 'one', 'the first', '2024-02-29', x'00ff10')",
    "INSERT INTO t VALUES (2, NULL, -2.25, 'two', NULL, NULL, NULL)",
    "INSERT INTO t VALUES (3, 2147483647, 1e300, '', '', '1999-12-31', x'')",
};

// Strings: names of the schema, patterns, the data source, the fuzzer's methods.
inline constexpr const char* kWords[] = {
    "", "t", "u", "%", "id", "name", "x", kDataSource, "NoSuchSource", "OnError", "FreeOnError",
    "DisconnectOnError", "FailOnError", "SQL_CUR1", "cursor", "TABLE", "main", "u_id", "b",
};
constexpr uint8_t kWordCount = sizeof kWords / sizeof kWords[0];

// Texts: statements over the schema (with parameters, results of every type, faults) and
// connection strings.
inline constexpr const char* kSql[] = {
    "SELECT id, i, r, s, x, d, b FROM t",
    "SELECT id, i, r, s, x, d, b FROM t WHERE id = ?",
    "INSERT INTO t (id, i, r, s, x, d, b) VALUES (?, ?, ?, ?, ?, ?, ?)",
    "INSERT INTO u (id, n, name) VALUES (?, ?, ?)",
    "UPDATE t SET x = ? WHERE id = ?",
    "DELETE FROM u",
    "SELECT id, n, name FROM u",
    "SELECT COUNT(*) FROM t",
    "SELEC broken",
    "CREATE TABLE v (a INTEGER)",
    "DROP TABLE v",
    "SELECT x, b FROM t ORDER BY id",
    "SELECT 1; SELECT 2",
    "{call nothing(?)}",
    "SELECT ? , ?",
    "SELECT id FROM t FOR UPDATE",
    "UPDATE t SET s = 'z' WHERE CURRENT OF SQL_CUR1",
    "DSN=ZorvanDemo",
    "DRIVER={SQLite3};Database=:memory:",
    "",
    "SELECT {fn UCASE(s)}, {d '2024-01-01'} FROM t",
};
constexpr uint8_t kSqlCount = sizeof kSql / sizeof kSql[0];

// A command's shape as the open-fault list sees it: its longint inputs in order, and the kind of
// what each pointer names (a declared variable's kind; 0 for anything else: nil, a field, a table).
struct Shape {
  int32_t selector;
  std::vector<int32_t> longs;
  std::vector<int32_t> targets;
};

// Command shapes left out while the fault they reach is open and being mended elsewhere, so that
// the smoke run stays green meanwhile. Each names its fault; remove the entry once it is mended.
struct OpenFault {
  const char* fault;
  bool (*matches)(const Shape& shape);
};

// Empty while no fault is open.
inline const std::vector<OpenFault> kOpenFaults = {};

// The names DeclareVariables gives, sorted as the host lists them.
inline const char* const kVariableNames[] = {
    "a2d",     "aboolean", "adate",     "ainteger", "alongint", "aother", "apicture",
    "areal",   "astring",  "atext",     "blob",     "boolean",  "count",  "date",
    "len",     "longint",  "picture",   "real",     "string",   "text",   "time",
    "undefined", "which"};

// Writes the seed programs into `folder`; the exit status.
int WriteSeeds(const char* folder);

}  // namespace fuzz
