// Every host kind inserted through a bound parameter and fetched back through a bound column,
// values at their limits and accented characters, in interpreted and compiled databases.
#include <sqlext.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "binding_commands.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Maker = std::function<PA_Variable(host::EmulatedHost&)>;

// The same accented words in UTF-8 and in the plug-in's Windows-1252, as the database keeps them.
const std::string kAccents = "àéîõü ÇÆ œ €";
// Each hex escape runs until a character that is not a hex digit, so a letter from a to f or a
// digit placed straight after one would be swallowed. Here each escape is followed by a backslash,
// a space or the end of the literal. Every character takes one byte, 12 in all, where the euro
// sign alone takes three bytes in UTF-8.
const std::string kAccentsAnsi = "\xE0\xE9\xEE\xF5\xFC \xC7\xC6 \x9C \x80";

// Reads the bytes as unsigned char: where plain char is signed, 0x80 would widen to a negative
// int, print as FFFFFF80 and be cut to FF by the three-byte buffer. The bytes 0A 0B 0C become
// "0A0B0C".
std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[3];
  for (unsigned char byte : bytes) {
    snprintf(digits, sizeof digits, "%02X", byte);
    hex += digits;
  }
  return hex;
}

// %a writes the double in hexadecimal without rounding, so two texts are equal only when the
// values are exactly equal, down to the smallest denormal. A decimal format with few digits could
// hide a difference in the last bits. Negative zero also shows apart from zero.
std::string RealText(double value) {
  char text[64];
  snprintf(text, sizeof text, "%a", value);
  return text;
}

// A host value as text, for comparing what went in with what came back; arrays from element
// `first` on.
std::string Show(host::EmulatedHost& host, const PA_Variable& value, int32_t first = 1) {
  // Texts, pictures and BLOBs hold only a handle in the variable; their bytes are read from this
  // store.
  const host::HandleStore& handles = host.Handles();
  // Host arrays are read from element 1 up to and including the count. The semicolon after each
  // element keeps empty ones visible and makes arrays of different lengths differ: three booleans
  // show as "true;false;true;". When `first` is beyond the count the result is an empty text.
  auto elements = [&](auto element) {
    std::string shown;
    for (int32_t i = first; i <= value.u.array.count; ++i) shown += element(i) + ";";
    return shown;
  };
  switch (host::KindOf(value)) {
    case kindLongint: return std::to_string(host::LongintOf(value));
    case kindReal: return RealText(host::RealOf(value));
    case kindBoolean: return host::BooleanOf(value) ? "true" : "false";
    case kindTime: return std::to_string(host::TimeOf(value));
    case kindString: return host::StringOf(value);
    case kindText: return host::TextOf(handles, value);
    case kindPicture: return Hex(host::PictureOf(handles, value));
    case kindBlob: return Hex(host::BlobOf(handles, value));
    case kindDate: {
      const host::HostDate date = host::DateOf(value);
      return std::to_string(date.day) + "/" + std::to_string(date.month) + "/" + std::to_string(date.year);
    }
    case kindArrayLongint:
      return elements([&](int32_t i) { return std::to_string(host::ElementOf<int32_t>(value, i)); });
    case kindArrayInteger:
      // The element type must be the width the kind is stored with, here 16 bits; reading with
      // int32_t as for longints would join neighbouring elements.
      return elements([&](int32_t i) { return std::to_string(host::ElementOf<int16_t>(value, i)); });
    case kindArrayReal:
      return elements([&](int32_t i) { return RealText(host::ElementOf<double>(value, i)); });
    case kindArrayBoolean:
      // The std::string is needed: `elements` appends ";" to what the lambda returns, and two
      // plain C strings cannot be added.
      return elements([&](int32_t i) { return std::string(host::BooleanElementOf(value, i) ? "true" : "false"); });
    case kindArrayString:
      return elements([&](int32_t i) { return host::StringElementOf(value, i); });
    case kindArrayText:
      return elements([&](int32_t i) { return host::TextElementOf(host, value, i); });
    case kindArrayDate:
      return elements([&](int32_t i) {
        const auto date = host::ElementOf<host::HostDate>(value, i);
        return std::to_string(date.day) + "/" + std::to_string(date.month) + "/" + std::to_string(date.year);
      });
    default: return "kind " + std::to_string(host::KindOf(value));
  }
}

// One case of the table that Cases() builds and Run() plays. The values are held as makers, not as
// finished variables, because text, picture, BLOB and array values need the handles of the running
// test's host, which does not exist for Cases().
struct RoundTrip {
  const char* what;
  const char* column;  // the column's declared type
  Maker value;         // what is inserted
  Maker receiver;      // the variable the column is fetched into, before the fetch
  // A null here makes Run() skip the check of the stored form and compare only what was sent with
  // what came back.
  const char* select;  // how the database's own view of the value is read, or null
  Rows stored;         // that view
};

// The makers capture their arguments by copy, since they are called after the function that made
// them has returned and its parameters are gone. Each call builds a new host value.
Maker Longint(int32_t v) { return [v](host::EmulatedHost&) { return host::LongintValue(v); }; }
Maker Real(double v) { return [v](host::EmulatedHost&) { return host::RealValue(v); }; }
Maker Boolean(bool v) { return [v](host::EmulatedHost&) { return host::BooleanValue(v); }; }
Maker Date(int16_t d, int16_t m, int16_t y) {
  return [=](host::EmulatedHost&) { return host::DateValue(d, m, y); };
}
Maker Time(int32_t v) { return [v](host::EmulatedHost&) { return host::TimeValue(v); }; }
Maker String(const std::string& v) { return [v](host::EmulatedHost&) { return host::StringValue(v); }; }
Maker Text(const std::string& v) {
  return [v](host::EmulatedHost& h) { return host::TextValue(h.Handles(), v); };
}
Maker Picture(const std::string& v) {
  return [v](host::EmulatedHost& h) { return host::PictureValue(h.Handles(), v); };
}
Maker Blob(const std::string& v) {
  return [v](host::EmulatedHost& h) { return host::BlobValue(h.Handles(), v); };
}
// A picture or BLOB whose handle is nil.
Maker NoBlock(int32_t kind) {
  return [kind](host::EmulatedHost&) {
    // The empty braces zero the variable, which is what leaves the handle nil; only the kind is
    // then filled in.
    PA_Variable value{};
    value.kind = static_cast<uint8_t>(kind);
    return value;
  };
}
// An array of `kind` with the elements `fill` puts in (elements 1 to n).
Maker Array(int32_t kind, int32_t count, std::function<void(PA_Variable&, host::EmulatedHost&)> fill,
            int16_t stringSize = 0) {
  // The array is created at its full count before `fill` runs, so `fill` may put elements in any
  // order or leave some out. The copy capture keeps `fill` and the sizes alive until the maker is
  // called.
  return [=](host::EmulatedHost& h) {
    PA_Variable array = host::NewArray(h.Handles(), kind, count, stringSize);
    fill(array, h);
    return array;
  };
}
// Empty in content, not in size: the receiver already has `count` elements, so that a fetch which
// overwrote them instead of appending would be noticed.
Maker Empty(int32_t kind, int32_t count, int16_t stringSize = 0) {
  return Array(kind, count, [](PA_Variable&, host::EmulatedHost&) {}, stringSize);
}

// The explicit length is required because the first byte is zero: built from the pointer alone,
// the string would be empty. The bytes include zeros at both ends and values on each side of 0x7F,
// which text handling would cut or convert.
const std::string kBinary("\x00\x01\x7F\x80\xFE\xFF\x00", 7);
// The longest text a 16000-byte slot brings back: 15999 characters and the driver's terminator.
const std::string kLongText = std::string(15995, 'x') + "€ndé";

// Expected rows are the texts SQLite returns for the `select` expression. Reals are compared
// inside the database ("v = 0.1" gives 1), which avoids depending on how it prints them. The long
// text counts 15995 + 4 = 15999 characters, one byte each once in Windows-1252. The text array's
// list of four strings begins with element 0, so three rows are inserted and joined with two bars.
std::vector<RoundTrip> Cases() {
  return {
      {"longint min", "INTEGER", Longint(INT32_MIN), Longint(0), "v", {{"-2147483648"}}},
      {"longint max", "INTEGER", Longint(INT32_MAX), Longint(0), "v", {{"2147483647"}}},
      // The driver keeps 15 significant digits of a double: the limits are the largest and
      // smallest values it keeps exactly.
      {"real large", "REAL", Real(1e308), Real(0), "v = 1e308", {{"1"}}},
      {"real smallest", "REAL", Real(-DBL_TRUE_MIN), Real(0), nullptr, {}},
      {"real tenth", "REAL", Real(0.1), Real(0), "v = 0.1", {{"1"}}},
      {"boolean true", "INTEGER", Boolean(true), Boolean(false), "v", {{"1"}}},
      {"boolean false", "INTEGER", Boolean(false), Boolean(true), "v", {{"0"}}},
      {"date leap day", "DATE", Date(29, 2, 2004), Date(1, 1, 2000), "v", {{"2004-02-29"}}},
      {"date last", "DATE", Date(31, 12, 9999), Date(1, 1, 2000), "v", {{"9999-12-31"}}},
      {"time midnight", "TIME", Time(0), Time(1), "v", {{"00:00:00"}}},
      {"time last second", "TIME", Time(86399), Time(1), "v", {{"23:59:59"}}},
      {"string accents", "TEXT", String(kAccents), String("old"), "v", {{kAccentsAnsi}}},
      {"string full", "TEXT", String(std::string(255, 's')), String(""), "length(v)", {{"255"}}},
      {"text accents", "TEXT", Text(kAccents), Text("old"), "v", {{kAccentsAnsi}}},
      {"text longest fetched", "TEXT", Text(kLongText), Text(""), "length(v)", {{"15999"}}},
      {"text empty", "TEXT", Text(""), Text("old"), "length(v)", {{"0"}}},
      {"picture", "BLOB", Picture(kBinary), Picture(std::string(kBinary.size(), '?')), "hex(v)",
       {{Hex(kBinary)}}},
      {"BLOB", "BLOB", Blob(kBinary), Blob(std::string(kBinary.size(), '?')), "hex(v)",
       {{Hex(kBinary)}}},
      {"BLOB without a block", "BLOB", NoBlock(kindBlob), Blob("?"), "length(v)", {{"0"}}},
      {"integer array limits", "INTEGER",
       Array(kindArrayInteger, 3,
             [](PA_Variable& a, host::EmulatedHost&) {
               // The order of the elements matters: rows are inserted from element 1 on, and the
               // joined text must read -32768,32767,0.
               host::PutElement<int16_t>(a, 1, INT16_MIN);
               host::PutElement<int16_t>(a, 2, INT16_MAX);
               host::PutElement<int16_t>(a, 3, 0);
             }),
       Empty(kindArrayInteger, 3), "group_concat(v)", {{"-32768,32767,0"}}},
      {"longint array", "INTEGER",
       Array(kindArrayLongint, 2,
             [](PA_Variable& a, host::EmulatedHost&) {
               host::PutElement<int32_t>(a, 1, INT32_MIN);
               host::PutElement<int32_t>(a, 2, INT32_MAX);
             }),
       Empty(kindArrayLongint, 2), nullptr, {}},
      {"real array", "REAL",
       Array(kindArrayReal, 2,
             [](PA_Variable& a, host::EmulatedHost&) {
               host::PutElement<double>(a, 1, -1e308);
               host::PutElement<double>(a, 2, 2.5e-308);
             }),
       Empty(kindArrayReal, 2), nullptr, {}},
      {"boolean array", "INTEGER",
       Array(kindArrayBoolean, 3,
             [](PA_Variable& a, host::EmulatedHost&) {
               // Element 2 is not set and is expected to be stored as 0, which gives "1,0,1".
               host::PutBooleanElement(a, 1, true);
               host::PutBooleanElement(a, 3, true);
             }),
       Empty(kindArrayBoolean, 3), "group_concat(v)", {{"1,0,1"}}},
      {"date array", "DATE",
       Array(kindArrayDate, 2,
             [](PA_Variable& a, host::EmulatedHost&) {
               // HostDate takes day, month, year. Year 1 also checks the zero padding of the
               // stored form, 0001-01-01.
               host::PutElement(a, 1, host::HostDate{1, 1, 1});
               host::PutElement(a, 2, host::HostDate{31, 12, 9999});
             }),
       Empty(kindArrayDate, 2), "group_concat(v)", {{"0001-01-01,9999-12-31"}}},
      {"string array accents", "TEXT",
       Array(kindArrayString, 2,
             [](PA_Variable& a, host::EmulatedHost&) {
               host::PutStringElement(a, 1, kAccents);
               host::PutStringElement(a, 2, "plain");
             },
             40),
       Empty(kindArrayString, 2, 40), "group_concat(v, '|')", {{kAccentsAnsi + "|plain"}}},
      {"text array accents", "TEXT",
       [](host::EmulatedHost& h) { return host::TextArray(h, {"", kAccents, "two", ""}); },
       Empty(kindArrayText, 3), "group_concat(v, '|')", {{kAccentsAnsi + "|two|"}}},
  };
}

// Cases share the variable names and the table t, so Run() sets up both again for each one.
class RoundTrips : public BindingCommands {
 protected:
  // Inserts the case's value through parameter 1 and fetches it back through column 1 into
  // "valeur reçue", as one block of rows when the value is an array.
  void Run(const RoundTrip& c) {
    // Many cases run in one test body, so the trace is what tells which one a failed expectation
    // belongs to.
    SCOPED_TRACE(c.what);
    const PA_Variable in = c.value(Host());
    const bool array = IsArrayKind(host::KindOf(in));
    // The same number sizes the parameter set on insert and the row block on fetch, so a
    // three-element array goes in with one execution and comes back with one fetch.
    const int32_t rows = array ? in.u.array.count : 1;
    // Both variables get their values before anything is bound: Ptr() refers to them by name, and
    // a picture or BLOB binding takes its room from the block held when it is bound.
    SetVar("valeur envoyée", in);
    SetVar("valeur reçue", c.receiver(Host()));
    // The column's type changes from case to case, so the table is made anew. This also leaves
    // only the current case's rows to read back.
    Plain().Exec("DROP TABLE IF EXISTS t");
    Plain().Exec(std::string("CREATE TABLE t (v ") + c.column + ")");

    const int32_t insert = AllocStmt();
    // Must be set before the execution, which reads as many elements from the bound array as this
    // says.
    EXPECT_EQ(SetAttr(insert, SQL_ATTR_PARAMSET_SIZE, rows), SQL_SUCCESS);
    EXPECT_EQ(BindParam(insert, 1, 0, 0, Ptr("valeur envoyée")), SQL_SUCCESS);
    EXPECT_EQ(ExecDirect(insert, "INSERT INTO t VALUES (?)"), SQL_SUCCESS);
    EXPECT_EQ(FreeStmt(insert, SQL_DROP), SQL_SUCCESS);
    if (c.select != nullptr) {
      // Looks at the stored value without going through a bound column. A wrong conversion on the
      // way in that the way out undoes would pass the final comparison but fails here.
      EXPECT_EQ(Plain().Query(std::string("SELECT ") + c.select + " FROM t"), c.stored);
    }

    const int32_t select = AllocStmt();
    EXPECT_EQ(SetAttr(select, SQL_ATTR_ROW_ARRAY_SIZE, rows), SQL_SUCCESS);
    EXPECT_EQ(BindCol(select, 1, Ptr("valeur reçue")), SQL_SUCCESS);
    // Without the ordering SQL promises no row order; rowid follows insertion in a table just
    // created, so elements come back in the order they were sent.
    EXPECT_EQ(ExecDirect(select, "SELECT v FROM t ORDER BY rowid"), SQL_SUCCESS);
    // One fetch brings the whole block. A receiver of 3 elements then holds 6, and the comparison
    // below starts at element 4, showing the fetched half only.
    EXPECT_EQ(Fetch(select), SQL_SUCCESS);
    EXPECT_EQ(FreeStmt(select, SQL_DROP), SQL_SUCCESS);
    // A fetch into an array appends the block after the elements it had.
    EXPECT_EQ(Show(Host(), Var("valeur reçue"), array ? rows + 1 : 1), Show(Host(), Var("valeur envoyée")));
  }
};

// On the embedded driver only: these cases bind with SQL type 0, a parameter typeless to the
// driver, which psqlODBC refuses, and check the stored form as the SQLite3 driver writes it
// (group_concat, rowid order, its text for reals). TypesOnEveryDriver sends every scalar kind
// through declared types on each driver.
INSTANTIATE_IN_BOTH_MODES_ON_EMBEDDED(RoundTrips);

TEST_P(RoundTrips, EveryKindComesBackAsItWent) {
  // The checks in Run() are expectations, not assertions, so a case that fails does not stop those
  // after it.
  for (const RoundTrip& c : Cases()) Run(c);
}

// Fields: the source is field n of table 2, the destination field n of table 3.
constexpr int16_t kSource = 2;
constexpr int16_t kDestination = 3;
using FieldSetter = std::function<void(host::EmulatedHost&, int16_t table, int16_t field)>;

// The field counterpart of RoundTrip: `kind` is given to both the source and the destination
// field, and also selects how ShowField() reads them.
struct FieldRoundTrip {
  const char* what;
  int32_t kind;  // PA_FieldKind
  const char* column;
  FieldSetter value;     // the source field's value
  FieldSetter receiver;  // the destination field before the fetch (when it needs one)
  // With no rows at all the stored form is not checked; a single row holding an empty text is
  // still compared.
  Rows stored;           // SELECT v
};

// Strings and texts go through the table store's accessors, BLOBs through the handle store, and
// the other kinds straight from the member that holds them. Booleans share the integer member and
// times the longint member, as the setters in FieldCases() assume.
std::string ShowField(host::EmulatedHost& host, int32_t kind, int16_t table, int16_t field) {
  host::TableStore& tables = host.Tables();
  const host::FieldValue& v = tables.Value(table, field);
  switch (kind) {
    case fieldString: return tables.String(table, field);
    case fieldText: return tables.Text(table, field);
    case fieldReal: return RealText(v.real);
    case fieldDate: return std::to_string(v.day) + "/" + std::to_string(v.month) + "/" + std::to_string(v.year);
    case fieldBoolean:
    case fieldInteger: return std::to_string(v.integer);
    case fieldLongint:
    case fieldTime: return std::to_string(v.longint);
    case fieldBlob: return Hex(host.Handles().Bytes(v.handle));
    default: return "kind " + std::to_string(kind);
  }
}

// Turns a change to one FieldValue member into a setter for a given table and field. The field is
// looked up when the setter is called, so it must have been added by then.
FieldSetter Member(std::function<void(host::FieldValue&)> set) {
  return [set](host::EmulatedHost& h, int16_t table, int16_t field) { set(h.Tables().Value(table, field)); };
}

// A case's position decides its field number, so inserting one renumbers those after it without
// harm. An empty BLOB is expected from the query as X'', and the picture case expects its six zero
// bytes to be stored the same way.
std::vector<FieldRoundTrip> FieldCases() {
  auto none = [](host::EmulatedHost&, int16_t, int16_t) {};
  auto blob = [](const std::string& bytes) {
    // The bytes are copied into the setter, as the reference parameter ends with the outer call.
    // Each call gives the field a block of its own, so source and destination never share one.
    return [bytes](host::EmulatedHost& h, int16_t table, int16_t field) {
      h.Tables().SetHandle(table, field, h.Handles().NewFrom(bytes));
    };
  };
  return {
      {"integer min", fieldInteger, "INTEGER", Member([](auto& v) { v.integer = INT16_MIN; }), none, {{"-32768"}}},
      {"integer max", fieldInteger, "INTEGER", Member([](auto& v) { v.integer = INT16_MAX; }), none, {{"32767"}}},
      {"longint min", fieldLongint, "INTEGER", Member([](auto& v) { v.longint = INT32_MIN; }), none, {{"-2147483648"}}},
      {"real", fieldReal, "REAL", Member([](auto& v) { v.real = -1e308; }), none, {{"-1.0e+308"}}},
      {"boolean", fieldBoolean, "INTEGER", Member([](auto& v) { v.integer = 1; }), none, {{"1"}}},
      {"date", fieldDate, "DATE", Member([](auto& v) { v.day = 29; v.month = 2; v.year = 2000; }), none,
       {{"2000-02-29"}}},
      {"time", fieldTime, "TIME", Member([](auto& v) { v.longint = 86399; }), none, {{"23:59:59"}}},
      {"string accents", fieldString, "TEXT",
       [](host::EmulatedHost& h, int16_t t, int16_t f) { h.Tables().SetString(t, f, kAccents); }, none,
       {{kAccentsAnsi}}},
      {"text accents", fieldText, "TEXT",
       [](host::EmulatedHost& h, int16_t t, int16_t f) { h.Tables().SetText(t, f, kAccents + " text"); },
       none, {{kAccentsAnsi + " text"}}},
      {"BLOB", fieldBlob, "BLOB", blob(kBinary), blob(std::string(kBinary.size(), '?')), {}},
      // Empty values go as empty, not as NULL.
      {"text empty", fieldText, "TEXT",
       [](host::EmulatedHost& h, int16_t t, int16_t f) { h.Tables().SetText(t, f, ""); },
       [](host::EmulatedHost& h, int16_t t, int16_t f) { h.Tables().SetText(t, f, "old"); }, {{""}}},
      {"BLOB empty", fieldBlob, "BLOB", blob(""), none, {{"X''"}}},
      {"picture empty", fieldPicture, "BLOB", blob(std::string(6, '\0')), none, {{"X''"}}},
  };
}

TEST_P(RoundTrips, EveryFieldKindComesBackAsItWent) {
  const std::vector<FieldRoundTrip> cases = FieldCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const FieldRoundTrip& c = cases[i];
    SCOPED_TRACE(c.what);
    // Fields count from 1: the first case uses field 1 of tables 2 and 3. A new number for each
    // case keeps an earlier field's kind or content out of the next one.
    const auto field = static_cast<int16_t>(i + 1);
    Host().Tables().AddField(kSource, field, c.kind, 80);
    Host().Tables().AddField(kDestination, field, c.kind, 80);
    // Runs after AddField, since the setter looks up the field it fills.
    c.value(Host(), kSource, field);
    // For BLOBs this gives the destination a block as long as the value to come, so that the fetch
    // has room for it.
    c.receiver(Host(), kDestination, field);
    Plain().Exec("DROP TABLE IF EXISTS t");
    Plain().Exec(std::string("CREATE TABLE t (v ") + c.column + ")");
    const int32_t insert = AllocStmt();
    EXPECT_EQ(BindParam(insert, 1, 0, 0, PointerToField(kSource, field)), SQL_SUCCESS);
    EXPECT_EQ(ExecDirect(insert, "INSERT INTO t VALUES (?)"), SQL_SUCCESS);
    EXPECT_EQ(FreeStmt(insert, SQL_DROP), SQL_SUCCESS);
    if (!c.stored.empty()) {
      EXPECT_EQ(Plain().Query("SELECT v FROM t"), c.stored);
    }
    const int32_t select = AllocStmt();
    // One field receives one row, so no row array size is set, unlike the arrays in Run().
    EXPECT_EQ(BindCol(select, 1, PointerToField(kDestination, field)), SQL_SUCCESS);
    EXPECT_EQ(ExecDirect(select, "SELECT v FROM t"), SQL_SUCCESS);
    EXPECT_EQ(Fetch(select), SQL_SUCCESS);
    EXPECT_EQ(FreeStmt(select, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(ShowField(Host(), c.kind, kDestination, field), ShowField(Host(), c.kind, kSource, field));
  }
}

// A suite of its own so that it can be instantiated on every driver, while the tests of RoundTrips
// stay on the embedded one. Deriving from that class does not run its tests again.
class ReadingBack : public RoundTrips {};
INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(ReadingBack);

// Fetches a value and then NULL into the same bound variable. The longint goes from -1 to 5 and
// must end at 0: keeping the 5 of the first row would show that the NULL left the variable
// untouched.
TEST_P(ReadingBack, ANullAfterAValueGivesTheKindsEmptyValue) {
  const struct {
    const char* what;     // the receiving kind
    SQLSMALLINT sqlType;  // the column's, named by the driver
    const char* value;    // SQL literal of the first row; bytes are bound
    Maker receiver;
    std::string empty;  // Show of the kind's empty value
  } cases[] = {
      {"longint", SQL_INTEGER, "5", Longint(-1), "0"},
      {"real", SQL_DOUBLE, "2.5", Real(-1), RealText(0)},
      {"boolean", SQL_INTEGER, "1", Boolean(false), "false"},
      {"date", SQL_TYPE_DATE, "'2004-02-29'", Date(1, 1, 2000), "0/0/0"},
      {"time", SQL_TYPE_TIME, "'12:34:56'", Time(1), "0"},
      {"string", SQL_VARCHAR, "'words'", String("old"), ""},
      {"text", SQL_VARCHAR, "'words'", Text("old"), ""},
      {"BLOB", SQL_LONGVARBINARY, nullptr, Blob("\x07\x07"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The driver names the type because the names differ between databases. Only VARCHAR is given
    // a length, 20, which is enough for 'words'.
    const std::string column = Plain().ColumnType(c.sqlType, c.sqlType == SQL_VARCHAR ? 20 : 0);
    Plain().Exec("DROP TABLE IF EXISTS t");
    // The id column gives the rows a portable order; rowid, used in Run(), belongs to SQLite.
    Plain().Exec("CREATE TABLE t (id INTEGER, v " + column + ")");
    if (c.value != nullptr)
      Plain().Exec(std::string("INSERT INTO t VALUES (1, ") + c.value + "), (2, NULL)");
    else
      Plain().ExecWithBytes("INSERT INTO t VALUES (1, ?), (2, NULL)", "\x01\x02");
    // Set before binding, with a content other than the expected empty value where the kind allows
    // it. The BLOB's two bytes give the binding room for the two bytes of the first row.
    SetVar("valeur reçue", c.receiver(Host()));
    // Starts at 0 so that SQL_NULL_DATA, which is negative, can only have been written by the
    // fetch.
    SetVar("indicateur", host::LongintValue(0));
    const int32_t select = AllocStmt();
    EXPECT_EQ(BindCol(select, 1, Ptr("valeur reçue"), Ptr("indicateur")), SQL_SUCCESS);
    EXPECT_EQ(ExecDirect(select, "SELECT v FROM t ORDER BY id"), SQL_SUCCESS);
    EXPECT_EQ(Fetch(select), SQL_SUCCESS);
    // The second row, the NULL. It is still a successful fetch; only the indicator tells it from
    // an empty value.
    EXPECT_EQ(Fetch(select), SQL_SUCCESS);
    EXPECT_EQ(Long("indicateur"), SQL_NULL_DATA) << column;
    EXPECT_EQ(FreeStmt(select, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(Show(Host(), Var("valeur reçue")), c.empty) << column;
  }
}

// One stored value of three bytes is fetched into receivers of different lengths. A longer one
// must shrink: 17 bytes of text become exactly 0A0B0C, with nothing left of the old tail.
TEST_P(ReadingBack, PicturesAndBlobsTakeTheLengthFetched) {
  Plain().Exec("CREATE TABLE t (v " + Plain().ColumnType(SQL_LONGVARBINARY, 0) + ")");
  Plain().ExecWithBytes("INSERT INTO t VALUES (?)", "\x0A\x0B\x0C");
  const struct {
    const char* what;
    Maker receiver;
    // The code Fetch must return, which differs between the receivers that have room and those
    // that are empty.
    int32_t fetched;
    std::string shown;
  } cases[] = {
      {"longer BLOB", Blob("longer than three"), SQL_SUCCESS, "0A0B0C"},
      {"longer picture", Picture("longer"), SQL_SUCCESS, "0A0B0C"},
      // Bound while empty, the binding holds no byte: the fetch is reported as not fitting, and
      // the value holds what the buffer held.
      {"empty BLOB", Blob(""), 11017, ""},
      {"empty picture", Picture(""), 11017, ""},
      // A value the host holds no block for yet is empty: the same.
      {"BLOB without a block", NoBlock(kindBlob), 11017, ""},
      {"picture without a block", NoBlock(kindPicture), 11017, ""},
  };
  for (const auto& c : cases) {
    SetVar("valeur reçue", c.receiver(Host()));
    // Each case binds on a new statement, so the room is taken from its own receiver and the
    // single row is read from the start again.
    const int32_t select = AllocStmt();
    EXPECT_EQ(BindCol(select, 1, Ptr("valeur reçue")), SQL_SUCCESS) << c.what;
    EXPECT_EQ(ExecDirect(select, "SELECT v FROM t"), SQL_SUCCESS) << c.what;
    EXPECT_EQ(Fetch(select), c.fetched) << c.what;
    // Dropped even after a fetch that did not succeed, which closes the cursor before the next
    // case.
    EXPECT_EQ(FreeStmt(select, SQL_DROP), SQL_SUCCESS) << c.what;
    // Show() gives hexadecimal for both kinds, so an empty block and a nil handle alike are
    // expected as an empty text.
    EXPECT_EQ(Show(Host(), Var("valeur reçue")), c.shown) << c.what;
  }
}

}  // namespace
