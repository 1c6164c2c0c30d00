// The seed programs: the sequences of the module tests (a block fetch into arrays, an array insert,
// a data-at-execution exchange, catalogs, metadata and descriptors, diagnostics and handlers),
// written in the fuzzer's language so that the fuzzer starts from programs that work.
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/command_parameters.h"
#include "fuzz_program.h"

namespace fuzz {
namespace {

// Writes the bytes that make the target choose each value; each method is one parameter (or one
// event), in the order the command's kinds list them.
class Program {
 public:
  // Writes the fixed head of a program: the flags byte, twenty sizes of 3, then the two sizes a
  // seed may choose. `compiled` ends up in bit 0 of the first byte and nowhere else, so both modes
  // of a seed carry the same steps.
  explicit Program(bool compiled, uint8_t len = 5, uint8_t count = 3) {
    bytes_.push_back(compiled ? 1 : 0);
    // Sizes: each kind's value (see ValueOfKind); 3 gives arrays of 3 elements, strings of 112.
    for (int i = 0; i < 20; ++i) bytes_.push_back(3);
    bytes_.push_back(len);
    bytes_.push_back(count);
  }
  // The target turns an op byte back into op % 59 + 1, so selector 12 is written as 11 and read as
  // 11 % 59 + 1 = 12. The selector has to lie in 1 to 59: 60 would be written as 59 and come back
  // as command 1. Seeds use only the lowest of the four ops each command has.
  Program& Cmd(int32_t selector) {
    bytes_.push_back(static_cast<uint8_t>(selector - 1));
    return *this;
  }
  // A live ID: the first statement or connection is 0.
  Program& Id(uint8_t index = 0) { return Push({IdLive, index}); }
  Program& StaleId() { return Push({IdReleased, 0}); }
  // Writes the position of the type in kTypes, not its ODBC value: SQL_HANDLE_STMT becomes 0 and
  // SQL_HANDLE_ENV becomes 2. A type outside the table becomes 5, which is past the four
  // positions.
  Program& Handle(int32_t type) {
    static constexpr int32_t kTypes[] = {SQL_HANDLE_STMT, SQL_HANDLE_DBC, SQL_HANDLE_ENV,
                                         SQL_HANDLE_DESC};
    for (uint8_t i = 0; i < 4; ++i)
      if (kTypes[i] == type) return Push({i});
    return Push({5});
  }
  // Takes the shortest of three encodings: a position in kNumbers, one byte for a small number, or
  // 255 and four raw bytes. The search goes by value and the first match wins, so 0 is written as
  // 11 and 1 as 12, whatever the number means to the command. Reordering kNumbers changes the
  // bytes, so seeds written earlier would then choose other numbers.
  Program& Num(int32_t value) {
    for (uint8_t i = 0; i < kNumberCount; ++i)
      if (kNumbers[i] == value) return Push({i});
    // Small numbers take the bytes from kNumberCount to 249, with -4 as the first of them. As the
    // list is held below 230 entries, at least -4 to 16 fit here, and this range never meets the
    // marker 255.
    if (value >= -4 && value < 250 - kNumberCount - 4)
      return Push({static_cast<uint8_t>(value + 4 + kNumberCount)});
    bytes_.push_back(255);
    // Low byte first: 70000 (0x11170) is written as 112, 17, 1, 0. The cast to unsigned comes
    // before the shift so that a negative number gives its two's complement bytes.
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return *this;
  }
  Program& Out() { return Push({0}); }
  Program& Word(const std::string& word) { return Listed(word, kWords, kWordCount); }
  Program& Sql(const std::string& sql) { return Listed(sql, kSql, kSqlCount); }
  // The same byte as Out; what it selects depends on the kind of the parameter being read at that
  // point.
  Program& OutText() { return Push({0}); }
  Program& Var(const std::string& name) { return Push({PtrVariable, NameIndex(name)}); }
  Program& Nil() { return Push({PtrNil}); }
  // Index choices: 0 is -1 (the whole array), 1 is element 0, 2 element 1, ...
  Program& Element(const std::string& name, uint8_t indexChoice) {
    return Push({PtrElement, NameIndex(name), indexChoice});
  }
  // The number should stay below 13, since the target takes it modulo 13; the seeds use 1 to 10.
  Program& Field(uint8_t field) { return Push({PtrField, field}); }
  Program& Table(uint8_t table) { return Push({PtrTable, table}); }
  Program& WrongKind(const std::string& name) { return Push({PtrWrongKind, NameIndex(name)}); }
  Program& Undeclared() { return Push({PtrUndeclared}); }
  Program& Ipc() { return Push({PtrInterprocess, 0}); }
  // Event ops start right above the command ops: EventHandler (5) becomes 236 + 5 = 241. The
  // caller supplies exactly the bytes the event reads, in the order given beside the enum, as
  // nothing here checks their number.
  Program& Event(uint8_t event, std::initializer_list<uint8_t> bytes = {}) {
    bytes_.push_back(static_cast<uint8_t>(kCommandOps + event));
    return Push(bytes);
  }
  // A statement's size attribute (row array or parameter set size) from the variable "count".
  Program& SizeAttr(int32_t attribute) { return Cmd(host::kODBC_SQLSetStmtAttr).Id().Num(attribute).Var("count"); }
  Program& Exec(const std::string& sql) { return Cmd(host::kODBC_SQLExecDirect).Id().Sql(sql); }

  // Binary mode keeps bytes equal to a newline as they are. fclose stands first in the last
  // condition so that the file is closed even after a short write, and a failure while closing
  // also makes the result false.
  bool Save(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), file) == bytes_.size();
    return std::fclose(file) == 0 && ok;
  }

 private:
  // Every byte goes to the end with no separator or length around a step. One parameter too many
  // or too few therefore makes the target read a parameter as an op, or an op as a parameter, and
  // shifts the rest of the program.
  Program& Push(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  // A listed text becomes its position, so Word("t") writes 1 and Sql("DELETE FROM u") writes 5.
  // Any other text becomes count + 1, a length and the characters, cut to 40 without notice. The
  // seeds use listed texts throughout; a longer statement has to be added to kSql to arrive whole.
  Program& Listed(const std::string& text, const char* const* list, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i)
      if (text == list[i]) return Push({i});
    bytes_.push_back(static_cast<uint8_t>(count + 1));
    bytes_.push_back(static_cast<uint8_t>(std::min<std::size_t>(text.size(), 40)));
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + std::min<std::size_t>(text.size(), 40));
    return *this;
  }
  // Gives the position in the sorted name list, such as 12 for "count". An unknown name gives 23,
  // the length of the list, and no error, so a misspelled name still produces a seed.
  static uint8_t NameIndex(const std::string& name) {
    const auto* end = std::end(kVariableNames);
    return static_cast<uint8_t>(std::find_if(std::begin(kVariableNames), end,
                                             [&](const char* n) { return name == n; }) -
                                std::begin(kVariableNames));
  }
  std::vector<uint8_t> bytes_;
};

using namespace host;

// Block fetches into every array kind, rows fetched and their statuses reported into arrays that
// grow to the row array size, a scroll, then columns read one by one.
Program BlockFetch(bool compiled) {
  Program p(compiled);
  p.SizeAttr(SQL_ATTR_ROW_ARRAY_SIZE);
  p.Cmd(kODBC_SQLSetStmtAttr).Id().Num(SQL_ATTR_ROW_STATUS_PTR).Var("ainteger");
  p.Cmd(kODBC_SQLSetStmtAttr).Id().Num(SQL_ATTR_ROWS_FETCHED_PTR).Var("longint");
  p.Exec("SELECT id, i, r, s, x, d, b FROM t");
  // No array kind holds a BLOB (a picture array is never fetched into): columns 1 to 6.
  const char* arrays[] = {"alongint", "ainteger", "areal", "astring", "atext", "adate"};
  // Columns count from 1 and the table from 0, so column 1 goes to "alongint" and column 6 to
  // "adate". The Nil is the length pointer: no lengths are asked for.
  for (int32_t column = 1; column <= 6; ++column)
    p.Cmd(kODBC_SQLBindCol).Id().Num(column).Var(arrays[column - 1]).Nil();
  p.Cmd(kODBC_SQLFetch).Id();
  // The offset 0 has no effect for SQL_FETCH_NEXT and SQL_FETCH_FIRST, but the command has that
  // parameter, so its bytes must be there.
  p.Cmd(kODBC_SQLFetchScroll).Id().Num(SQL_FETCH_NEXT).Num(0);
  p.Cmd(kODBC_SQLFetchScroll).Id().Num(SQL_FETCH_FIRST).Num(0);
  p.Cmd(kODBC_SQLNumResultCols).Id().Out();
  p.Cmd(kODBC_SQLRowCount).Id().Out();
  p.Cmd(kODBC_SQLCloseCursor).Id();
  // Closing a cursor leaves ODBC column bindings in place. Without SQL_UNBIND the fetches of the
  // next query would still write to the arrays, while its columns are meant to be read with
  // SQLGetData.
  p.Cmd(kODBC_SQLFreeStmt).Id().Num(SQL_UNBIND);
  p.Exec("SELECT x, b FROM t ORDER BY id");
  p.Cmd(kODBC_SQLFetch).Id();
  p.Cmd(kODBC_SQLGetData).Id().Num(1).Var("text").Out();
  p.Cmd(kODBC_SQLGetData).Id().Num(2).Var("blob").Out();
  p.Cmd(kODBC_SQLFetch).Id();
  p.Cmd(kODBC_SQLGetData).Id().Num(1).Var("string").Out();
  p.Cmd(kODBC_SQLGetData).Id().Num(2).Var("picture").Out();
  return p;
}

// Into scalars, fields and a whole table, one row a fetch.
Program FieldFetch(bool compiled) {
  Program p(compiled);
  p.Exec("SELECT id, i, r, s, x, d, b FROM t");
  // Field numbers in table 1, by column: id goes to field 8, i to field 7, and so on to b in field
  // 10.
  const uint8_t fields[] = {8, 7, 2, 1, 3, 5, 10};
  for (int32_t column = 1; column <= 7; ++column)
    p.Cmd(kODBC_SQLBindCol).Id().Num(column).Field(fields[column - 1]).Nil();
  p.Cmd(kODBC_SQLFetch).Id();
  p.Cmd(kODBC_SQLFetch).Id();
  p.Cmd(kODBC_SQLFreeStmt).Id().Num(SQL_UNBIND);
  p.Cmd(kODBC_SQLCloseCursor).Id();
  p.Exec("SELECT id, i, r, s, x, d, b FROM t");
  // Column 0 is the bookmark column in ODBC; here it is paired with a pointer to a whole table
  // instead of a single variable or field.
  p.Cmd(kODBC_SQLBindCol).Id().Num(0).Table(1).Nil();
  p.Cmd(kODBC_SQLBindCol).Id().Num(1).Var("real").Var("longint");
  p.Cmd(kODBC_SQLBindCol).Id().Num(2).Element("alongint", 2).Nil();
  // From here the column's type and the variable's name no longer agree: the strings s and x go to
  // "date" and "time", and the real number r goes to "boolean".
  p.Cmd(kODBC_SQLBindCol).Id().Num(4).Var("date").Nil();
  p.Cmd(kODBC_SQLBindCol).Id().Num(5).Var("time").Nil();
  p.Cmd(kODBC_SQLBindCol).Id().Num(3).Var("boolean").Nil();
  p.Cmd(kODBC_SQLFetch).Id();
  p.Cmd(kODBC_SQLFetch).Id();
  return p;
}

// An array insert with a parameter set size, statuses and the count processed, then a select.
Program ArrayInsert(bool compiled) {
  Program p(compiled);
  p.SizeAttr(SQL_ATTR_PARAMSET_SIZE);
  p.Cmd(kODBC_SQLSetStmtAttr).Id().Num(SQL_ATTR_PARAM_STATUS_PTR).Var("ainteger");
  p.Cmd(kODBC_SQLSetStmtAttr).Id().Num(SQL_ATTR_PARAMS_PROCESSED_PTR).Var("longint");
  p.Cmd(kODBC_SQLPrepare).Id().Sql("INSERT INTO u (id, n, name) VALUES (?, ?, ?)");
  p.Cmd(kODBC_SQLNumParams).Id().Out();
  p.Cmd(kODBC_SQLDescribeParam).Id().Num(1).Out().Out().Out().Out();
  p.Cmd(kODBC_SQLBindParameter).Id().Num(1).Num(SQL_PARAM_INPUT).Num(SQL_INTEGER).Num(0).Num(0).Var("alongint").Nil();
  // "alongint" serves twice: it holds the values of parameter 1 and is also the length pointer of
  // parameter 2.
  p.Cmd(kODBC_SQLBindParameter).Id().Num(2).Num(SQL_PARAM_INPUT).Num(SQL_INTEGER).Num(0).Num(0).Var("ainteger").Var("alongint");
  p.Cmd(kODBC_SQLBindParameter).Id().Num(3).Num(SQL_PARAM_INPUT).Num(SQL_VARCHAR).Num(80).Num(0).Var("atext").Nil();
  p.Cmd(kODBC_SQLExecute).Id();
  p.Cmd(kODBC_SQLRowCount).Id().Out();
  // Only parameter 3 is bound again. ODBC keeps the statement prepared and the other two bindings
  // in force, so the second execute sends the same numbers with the names taken from "astring".
  p.Cmd(kODBC_SQLBindParameter).Id().Num(3).Num(SQL_PARAM_INPUT).Num(SQL_VARCHAR).Num(80).Num(0).Var("astring").Nil();
  p.Cmd(kODBC_SQLExecute).Id();
  p.Cmd(kODBC_SQLFreeStmt).Id().Num(SQL_RESET_PARAMS);
  p.Exec("SELECT id, n, name FROM u");
  p.Cmd(kODBC_SQLBindCol).Id().Num(3).Var("atext").Nil();
  p.Cmd(kODBC_SQLFetch).Id();
  // Read as connection 0, the four number bytes 1 to 4, a text length of 5 and the text "abcde".
  // The length has to match the characters that follow it.
  p.Event(EventRowRoundTrip, {0, 1, 2, 3, 4, 5, 'a', 'b', 'c', 'd', 'e'});
  return p;
}

// Data at execution: parameters announced with ODBC_LenDataAtExec lengths, each asked for with
// ODBC_SQLParamData (which names the variable or field whose data is wanted) and sent in pieces.
Program DataAtExecution(bool compiled) {
  Program p(compiled);
  // ODBC encodes a length n announced for data at execution as -100 - n, so 5 stands for -105. The
  // result is not carried into the later steps: the bindings take their lengths from "len".
  p.Cmd(kODBC_LenDataAtExec).Num(5);
  p.Cmd(kODBC_SQLPrepare).Id().Sql("INSERT INTO u (id, n, name) VALUES (?, ?, ?)");
  p.Cmd(kODBC_SQLBindParameter).Id().Num(1).Num(SQL_PARAM_INPUT).Num(SQL_INTEGER).Num(0).Num(0).Var("longint").Nil();
  p.Cmd(kODBC_SQLBindParameter).Id().Num(2).Num(SQL_PARAM_INPUT).Num(SQL_INTEGER).Num(0).Num(0).Field(8).Var("len");
  p.Cmd(kODBC_SQLBindParameter).Id().Num(3).Num(SQL_PARAM_INPUT).Num(SQL_VARCHAR).Num(80).Num(0).Var("text").Var("len");
  p.Cmd(kODBC_SQLExecute).Id();
  // When "len" announces data at execution, the exchange runs in this order: the first call names
  // parameter 2, its data is put, the next call names parameter 3, whose data follows in three
  // pieces, and a third call ends the input and runs the insert. The fourth call then comes when
  // no data is being asked for.
  p.Cmd(kODBC_SQLParamData).Id().Var("which");
  p.Cmd(kODBC_SQLPutData).Id().Field(8).Num(0);
  p.Cmd(kODBC_SQLParamData).Id().Var("which");
  p.Cmd(kODBC_SQLPutData).Id().Var("text").Num(3);
  p.Cmd(kODBC_SQLPutData).Id().Var("string").Num(0);
  p.Cmd(kODBC_SQLPutData).Id().Var("blob").Num(SQL_NTS);
  p.Cmd(kODBC_SQLParamData).Id().Var("which");
  p.Cmd(kODBC_SQLParamData).Id().Var("which");
  p.Cmd(kODBC_SQLExecute).Id();
  p.Cmd(kODBC_SQLParamData).Id().Nil();
  // Cancels the second execution after its parameter has been asked for but before any data is
  // sent, which is how ODBC lets a caller leave such an exchange.
  p.Cmd(kODBC_SQLCancel).Id();
  p.Cmd(kODBC_SQLMoreResults).Id();
  return p;
}

// Catalogs and the type list, with their results described.
Program Catalogs(bool compiled) {
  Program p(compiled);
  p.Cmd(kODBC_SQLTables).Id().Word("").Word("").Word("%").Word("TABLE");
  p.Cmd(kODBC_SQLFetch).Id();
  p.Cmd(kODBC_SQLGetData).Id().Num(3).Var("string").Out();
  // A statement holds one open cursor, so each result on statement 0 is closed before the next
  // catalog call. Further down SQL_CLOSE does this, which in ODBC is no error when no cursor is
  // open, unlike SQLCloseCursor.
  p.Cmd(kODBC_SQLCloseCursor).Id();
  p.Cmd(kODBC_SQLColumns).Id().Word("").Word("").Word("t").Word("%");
  p.Cmd(kODBC_SQLDescribeCol).Id().Num(4).Out().Out().Out().Out().Out();
  p.Cmd(kODBC_SQLColAttribute).Id().Num(4).Num(SQL_DESC_NAME).Var("text");
  p.Cmd(kODBC_SQLColAttribute).Id().Num(5).Num(SQL_DESC_TYPE).Var("longint");
  p.Cmd(kODBC_SQLCloseCursor).Id();
  p.Cmd(kODBC_SQLStatistics).Id().Word("").Word("").Word("u").Num(SQL_INDEX_ALL).Num(SQL_QUICK);
  p.Cmd(kODBC_SQLFreeStmt).Id().Num(SQL_CLOSE);
  p.Cmd(kODBC_SQLSpecialColumns).Id().Num(SQL_BEST_ROWID).Word("").Word("").Word("t").Num(0).Num(1);
  p.Cmd(kODBC_SQLFreeStmt).Id().Num(SQL_CLOSE);
  p.Cmd(kODBC_SQLPrimaryKeys).Id().Word("").Word("").Word("t");
  p.Cmd(kODBC_SQLFreeStmt).Id().Num(SQL_CLOSE);
  p.Cmd(kODBC_SQLForeignKeys).Id().Word("").Word("").Word("t").Word("").Word("").Word("u");
  p.Cmd(kODBC_SQLFreeStmt).Id().Num(SQL_CLOSE);
  // Sql("") and Word("") are not interchangeable: the empty text is position 19 in kSql and
  // position 0 in kWords. The method has to follow the kind of the command's parameter.
  p.Cmd(kODBC_SQLColumnPrivileges).Id().Sql("").Sql("").Sql("").Sql("");
  p.Cmd(kODBC_SQLTablePrivileges).Id(1).Word("").Word("").Word("t");
  p.Cmd(kODBC_SQLProcedures).Id(1).Word("").Word("").Word("%");
  p.Cmd(kODBC_SQLProcedureColumns).Id(1).Word("").Word("").Word("%").Word("%");
  p.Cmd(kODBC_SQLFreeStmt).Id().Num(SQL_CLOSE);
  p.Cmd(kODBC_SQLGetTypeInfo).Id().Num(SQL_ALL_TYPES);
  p.SizeAttr(SQL_ATTR_ROW_ARRAY_SIZE);
  p.Cmd(kODBC_SQLBindCol).Id().Num(1).Var("atext").Nil();
  p.Cmd(kODBC_SQLFetchScroll).Id().Num(SQL_FETCH_NEXT).Num(0);
  return p;
}

// Connection information, attributes and functions, the environment, the driver lists.
Program Connection(bool compiled) {
  Program p(compiled);
  // All of these go to "text", though some are character values and others, such as
  // SQL_TXN_CAPABLE, are numbers; that one is asked for again below with "longint" as its target.
  for (int32_t info : {SQL_DBMS_NAME, SQL_DRIVER_VER, SQL_MAX_CONCURRENT_ACTIVITIES, SQL_TXN_CAPABLE,
                       SQL_GETDATA_EXTENSIONS, SQL_KEYWORDS})
    p.Cmd(kODBC_SQLGetInfo).Id().Num(info).Var("text");
  p.Cmd(kODBC_SQLGetInfo).Id().Num(SQL_DBMS_NAME).Var("string");
  p.Cmd(kODBC_SQLGetInfo).Id().Num(SQL_TXN_CAPABLE).Var("longint");
  p.Cmd(kODBC_SQLGetConnectAttr).Id().Num(SQL_ATTR_AUTOCOMMIT).Var("longint");
  p.Cmd(kODBC_SQLSetConnectAttr).Id().Num(SQL_ATTR_AUTOCOMMIT).Var("undefined");
  p.Cmd(kODBC_SQLSetConnectAttr).Id().Num(SQL_ATTR_CURRENT_CATALOG).Var("text");
  p.Cmd(kODBC_SQLGetConnectAttr).Id().Num(SQL_ATTR_CURRENT_CATALOG).Var("string");
  p.Cmd(kODBC_SQLGetFunctions).Id().Num(SQL_API_ODBC3_ALL_FUNCTIONS).Var("ainteger");
  p.Cmd(kODBC_SQLGetFunctions).Id().Num(SQL_API_SQLFETCHSCROLL).Var("boolean");
  p.Cmd(kODBC_SQLNativeSql).Id().Sql("SELECT {fn UCASE(s)}, {d '2024-01-01'} FROM t").OutText();
  p.Cmd(kODBC_SQLEndTran).Handle(SQL_HANDLE_DBC).Id().Num(SQL_ROLLBACK);
  p.Cmd(kODBC_SQLEndTran).Handle(SQL_HANDLE_ENV).Id().Num(0);
  p.Cmd(kODBC_SQLGetEnvAttr).Num(SQL_ATTR_ODBC_VERSION).Out();
  p.Cmd(kODBC_SQLSetEnvAttr).Num(SQL_ATTR_OUTPUT_NTS).Num(1);
  p.Cmd(kODBC_SQLDataSources).Num(SQL_FETCH_FIRST).OutText().OutText();
  p.Cmd(kODBC_SQLDrivers).Num(SQL_FETCH_FIRST).OutText().OutText();
  p.Cmd(kODBC_SQLAllocConnect).Out();
  p.Cmd(kODBC_SQLBrowseConnect).Id(1).Sql("DRIVER={SQLite3};Database=:memory:").OutText();
  p.Cmd(kODBC_SQLConnect).Id(1).Word(kDataSource).Word("").Word("");
  p.Cmd(kODBC_SQLAllocStmt).Id(1).Out();
  p.Cmd(kODBC_SQLDisconnect).Id(1);
  // Comes after the disconnect because a stale ID needs something already released; in ODBC,
  // disconnecting also frees the statements of that connection.
  p.Cmd(kODBC_SQLExecDirect).StaleId().Sql("SELECT 1; SELECT 2");
  p.Event(EventAttributeRoundTrip, {0, 9, 0});
  return p;
}

// Metadata and descriptors of a result and of parameters.
Program Descriptors(bool compiled) {
  Program p(compiled);
  p.Exec("SELECT id, i, r, s, x, d, b FROM t WHERE id = ?");
  p.Cmd(kODBC_SQLPrepare).Id().Sql("SELECT id, i, r, s, x, d, b FROM t WHERE id = ?");
  p.Cmd(kODBC_SQLDescribeCol).Id().Num(1).Out().Out().Out().Out().Out();
  p.Cmd(kODBC_SQLGetDescField).Id().Num(1).Num(SQL_DESC_TYPE).Var("longint");
  p.Cmd(kODBC_SQLGetDescField).Id().Num(0).Num(SQL_DESC_COUNT).Var("real");
  p.Cmd(kODBC_SQLGetDescField).Id().Num(4).Num(SQL_DESC_NAME).Var("text");
  // Writes back what the SQL_DESC_TYPE read above left in "longint". The two reads between them
  // use "real" and "text", so the value is still there; a step added in between should not touch
  // "longint".
  p.Cmd(kODBC_SQLSetDescField).Id().Num(1).Num(SQL_DESC_TYPE).Var("longint");
  p.Cmd(kODBC_SQLSetDescField).Id().Num(1).Num(SQL_DESC_DATA_PTR).Var("alongint");
  p.Cmd(kODBC_SQLGetDescRec).Id().Num(1).Out().Out().Out().Out().Out().Out().Out();
  p.Cmd(kODBC_SQLSetCursorName).Id().Word("SQL_CUR1");
  p.Cmd(kODBC_SQLGetCursorName).Id().Out();
  p.Cmd(kODBC_SQLGetStmtAttr).Id().Num(SQL_ATTR_APP_ROW_DESC).Var("longint");
  p.Cmd(kODBC_SQLGetStmtAttr).Id().Num(SQL_ATTR_CURSOR_TYPE).Var("real");
  p.Cmd(kODBC_SQLSetStmtAttr).Id().Num(SQL_ATTR_CURSOR_TYPE).Var("len");
  // Nothing has been fetched in this program, so this positioning and the bulk add after it run
  // without a current rowset.
  p.Cmd(kODBC_SQLSetPos).Id().Num(1).Num(SQL_POSITION).Num(SQL_LOCK_NO_CHANGE);
  p.Cmd(kODBC_SQLBulkOperations).Id().Num(SQL_ADD);
  return p;
}

// Failures with handlers that free the statement or disconnect inside the failing command, the
// diagnostics read back, and memory refused to the plug-in.
Program Failures(bool compiled) {
  Program p(compiled);
  // The byte picks the handler method. The program installs 0, 3, 1 and 2 in turn, each before the
  // failures it is to receive.
  p.Event(EventHandler, {0});
  p.Exec("SELEC broken");
  p.Cmd(kODBC_SQLGetDiagRec).Handle(SQL_HANDLE_STMT).Id().Num(1).Out().Out().OutText();
  p.Cmd(kODBC_SQLGetDiagField).Handle(SQL_HANDLE_STMT).Id().Num(1).Num(SQL_DIAG_MESSAGE_TEXT).Var("text").Nil();
  // Record 0 is the diagnostic header, where SQL_DIAG_NUMBER lives; the message text above belongs
  // to record 1.
  p.Cmd(kODBC_SQLGetDiagField).Handle(SQL_HANDLE_STMT).Id().Num(0).Num(SQL_DIAG_NUMBER).Var("longint").Nil();
  p.Event(EventHandler, {3});
  p.Cmd(kODBC_SQLBindCol).Id(1).Num(1).Undeclared().Nil();
  p.Cmd(kODBC_SQLBindCol).Id(1).Num(1).WrongKind("longint").Nil();
  p.Cmd(kODBC_SQLBindCol).Id(1).Num(1).Ipc().Nil();
  p.Event(EventHandler, {1});
  p.Exec("SELEC broken");
  p.Event(EventRefuseMemory, {2});
  p.Cmd(kODBC_SQLExecDirect).Id().Sql("SELECT id, i, r, s, x, d, b FROM t");
  p.Cmd(kODBC_SQLBindCol).Id().Num(5).Var("atext").Nil();
  p.Cmd(kODBC_SQLFetch).Id();
  // Ends the refusal before the exceptions start, so that the steps below meet thrown requests and
  // not refused ones.
  p.Event(EventAllowMemory);
  // Exceptions out of the host's calls, caught at the entry point.
  p.Event(EventThrow, {2, 1});
  p.Exec("SELECT id, i, r, s, x, d, b FROM t");
  p.Cmd(kODBC_SQLFetch).Id();
  p.Event(EventThrow, {0, 0});
  p.Cmd(kODBC_SQLGetData).Id().Num(5).Var("text").Out();
  // Position 9 is "atext" in the full name list. The retype that follows uses position 8,
  // "astring", which sorts before it and so is not moved by the removal. A Var call added after
  // this point would still count in the full list.
  p.Event(EventUndeclare, {9});
  p.Event(EventRetype, {8, 1, 4});
  p.Event(EventHandler, {2});
  p.Exec("SELEC broken");
  p.Cmd(kODBC_SQLFetch).Id();
  return p;
}

// Status and count targets smaller than the row array size grow to it; a parameter set too.
Program StatusGrowth(bool compiled) {
  Program p(compiled, 5, 6);
  p.SizeAttr(SQL_ATTR_ROW_ARRAY_SIZE);
  p.Cmd(kODBC_SQLSetStmtAttr).Id().Num(SQL_ATTR_ROW_STATUS_PTR).Var("ainteger");
  p.Cmd(kODBC_SQLSetStmtAttr).Id().Num(SQL_ATTR_ROW_OPERATION_PTR).Var("aboolean");
  p.Exec("SELECT id, i, r, s, x, d, b FROM t");
  p.Cmd(kODBC_SQLFetch).Id();
  p.Cmd(kODBC_SQLFetchScroll).Id().Num(SQL_FETCH_FIRST).Num(0);
  // On statement 1 the status array is set before the parameter set size, the reverse of the order
  // used for statement 0, so here the size grows after its target is already known. Both
  // statements share "ainteger".
  p.Cmd(kODBC_SQLSetStmtAttr).Id(1).Num(SQL_ATTR_PARAM_STATUS_PTR).Var("ainteger");
  p.Cmd(kODBC_SQLSetStmtAttr).Id(1).Num(SQL_ATTR_PARAMSET_SIZE).Var("count");
  p.Cmd(kODBC_SQLExecDirect).Id(1).Sql("DELETE FROM u");
  return p;
}

// Sizes beyond what the bound arrays hold: a row array size of 5700.
Program HugeSizes(bool compiled) {
  Program p(compiled, 5, 255);
  p.SizeAttr(SQL_ATTR_ROW_ARRAY_SIZE);
  p.Exec("SELECT id, i, r, s, x, d, b FROM t");
  p.Cmd(kODBC_SQLBindCol).Id().Num(5).Var("atext").Nil();
  p.Cmd(kODBC_SQLBindCol).Id().Num(4).Var("astring").Nil();
  // At 16000 bytes for each text row, 5700 rows of column 5 alone come to 91,200,000 bytes.
  p.Cmd(kODBC_SQLFetch).Id();
  // Set only after the first fetch, so the scroll below is the first to report row statuses, into
  // an array that began with 3 elements.
  p.Cmd(kODBC_SQLSetStmtAttr).Id().Num(SQL_ATTR_ROW_STATUS_PTR).Var("ainteger");
  p.Cmd(kODBC_SQLFetchScroll).Id().Num(SQL_FETCH_NEXT).Num(0);
  return p;
}

}  // namespace

// Writes each of the ten programs twice, for example seed_block_fetch and
// seed_block_fetch_compiled, which differ only in their first byte. The folder must already exist,
// since opening a file does not create it. The first failure ends the run with 1 and leaves the
// files written so far.
int WriteSeeds(const char* folder) {
  const struct {
    const char* name;
    Program (*make)(bool compiled);
  } seeds[] = {{"block_fetch", BlockFetch},   {"field_fetch", FieldFetch},
               {"array_insert", ArrayInsert}, {"data_at_execution", DataAtExecution},
               {"catalogs", Catalogs},        {"connection", Connection},
               {"descriptors", Descriptors},  {"failures", Failures},
               {"huge_sizes", HugeSizes},    {"status_growth", StatusGrowth}};
  for (const auto& seed : seeds)
    for (bool compiled : {false, true}) {
      const std::string path =
          std::string(folder) + "/seed_" + seed.name + (compiled ? "_compiled" : "");
      if (!seed.make(compiled).Save(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }
  return 0;
}

}  // namespace fuzz
