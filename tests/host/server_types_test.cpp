// Every scalar host kind through a bound parameter into a column of the type each driver names
// for it (SQLGetTypeInfo), and back through a bound column: values at their limits, long texts
// and binary values as each server stores them, in interpreted and compiled databases.
#include <sqlext.h>

#include <climits>
#include <functional>
#include <string>

#include "binding_commands.h"
#include "charset.h"

namespace {

using Maker = std::function<PA_Variable(host::EmulatedHost&)>;
using Reader = std::function<std::string(host::EmulatedHost&, const PA_Variable&)>;

struct TypeCase {
  const char* what;
  SQLSMALLINT sqlType;  // the column's and the parameter's type, named by the driver
  int length;           // the column's size where its type takes one, and the parameter's
  Maker value;          // inserted, and the receiver's kind and first value
  Maker empty;          // the receiver before the fetch
  Reader read;          // the value as text, to compare
};

std::string AllBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) % 256);
  return bytes;
}

const Reader kLongint = [](host::EmulatedHost&, const PA_Variable& v) {
  return std::to_string(host::LongintOf(v));
};
const Reader kReal = [](host::EmulatedHost&, const PA_Variable& v) {
  return std::to_string(host::RealOf(v));
};
const Reader kBoolean = [](host::EmulatedHost&, const PA_Variable& v) {
  return std::string(host::BooleanOf(v) ? "true" : "false");
};
const Reader kDate = [](host::EmulatedHost&, const PA_Variable& v) {
  const host::HostDate d = host::DateOf(v);
  return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
};
const Reader kTime = [](host::EmulatedHost&, const PA_Variable& v) {
  return std::to_string(host::TimeOf(v));
};
const Reader kText = [](host::EmulatedHost& h, const PA_Variable& v) {
  return host::TextOf(h.Handles(), v);
};
const Reader kString = [](host::EmulatedHost&, const PA_Variable& v) { return host::StringOf(v); };
const Reader kBlob = [](host::EmulatedHost& h, const PA_Variable& v) {
  return host::BlobOf(h.Handles(), v);
};
const Reader kPicture = [](host::EmulatedHost& h, const PA_Variable& v) {
  return host::PictureOf(h.Handles(), v);
};

Maker Long(int32_t n) { return [n](host::EmulatedHost&) { return host::LongintValue(n); }; }
Maker Real(double x) { return [x](host::EmulatedHost&) { return host::RealValue(x); }; }
Maker Bool(bool b) { return [b](host::EmulatedHost&) { return host::BooleanValue(b); }; }
Maker Date(int16_t d, int16_t m, int16_t y) {
  return [=](host::EmulatedHost&) { return host::DateValue(d, m, y); };
}
Maker Time(int32_t s) { return [s](host::EmulatedHost&) { return host::TimeValue(s); }; }
Maker Text(const std::string& t) {
  return [t](host::EmulatedHost& h) { return host::TextValue(h.Handles(), t); };
}
Maker String(const std::string& t) { return [t](host::EmulatedHost&) { return host::StringValue(t); }; }
Maker Blob(const std::string& b) {
  return [b](host::EmulatedHost& h) { return host::BlobValue(h.Handles(), b); };
}
Maker Picture(const std::string& b) {
  return [b](host::EmulatedHost& h) { return host::PictureValue(h.Handles(), b); };
}

// A text that fills a binding's 16000-byte slot but for its terminator, accented throughout.
const std::string kLongText = [] {
  std::string text;
  while (host::Utf8ToMacRoman(text).size() < 15999) text += "àéîõü ÇÆ œ € naïve déjà ";
  while (host::Utf8ToMacRoman(text).size() > 15999) text.pop_back();
  return text;
}();

const std::vector<TypeCase>& Cases() {
  static const std::vector<TypeCase> cases = {
      {"longint, smallest", SQL_INTEGER, 10, Long(INT32_MIN), Long(0), kLongint},
      {"longint, largest", SQL_INTEGER, 10, Long(INT32_MAX), Long(0), kLongint},
      {"real", SQL_DOUBLE, 15, Real(-1234567.8125), Real(0), kReal},
      {"real, tiny", SQL_DOUBLE, 15, Real(1e-300), Real(0), kReal},
      {"boolean true", SQL_BIT, 1, Bool(true), Bool(false), kBoolean},
      {"boolean false", SQL_BIT, 1, Bool(false), Bool(true), kBoolean},
      {"date, first of year 1000", SQL_TYPE_DATE, 10, Date(1, 1, 1000), Date(2, 2, 2002), kDate},
      {"date, last of 9999", SQL_TYPE_DATE, 10, Date(31, 12, 9999), Date(2, 2, 2002), kDate},
      {"date, leap day", SQL_TYPE_DATE, 10, Date(29, 2, 2024), Date(2, 2, 2002), kDate},
      {"time, midnight", SQL_TYPE_TIME, 8, Time(0), Time(5), kTime},
      {"time, last second", SQL_TYPE_TIME, 8, Time(86399), Time(5), kTime},
      {"string of 255", SQL_VARCHAR, 255, String(std::string(250, 'x') + "àéîõü"), String(""),
       kString},
      {"long text", SQL_LONGVARCHAR, 16000, Text(kLongText), Text(""), kText},
      {"empty text", SQL_LONGVARCHAR, 16000, Text(""), Text("left"), kText},
      // A binding takes the receiver's size of bytes: it starts as large as the value, all zeros.
      {"blob of every byte", SQL_LONGVARBINARY, 100000, Blob(AllBytes(100000)),
       Blob(std::string(100000, '\0')), kBlob},
      {"picture", SQL_LONGVARBINARY, 5000, Picture(AllBytes(5000)), Picture(std::string(5000, '\0')),
       kPicture},
  };
  return cases;
}

class TypesOnEveryDriver : public BindingCommands {};
INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(TypesOnEveryDriver);

TEST_P(TypesOnEveryDriver, EveryScalarKindComesBackAsItWent) {
  int table = 0;
  for (const TypeCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::string type = Plain().ColumnType(c.sqlType, c.sqlType == SQL_VARCHAR ? c.length : 0);
    ASSERT_FALSE(type.empty()) << "the driver names no type for " << c.sqlType;
    const std::string name = "t" + std::to_string(++table);
    Plain().Exec("CREATE TABLE " + name + " (v " + type + ")");
    SetVar("sent", c.value(Host()));
    SetVar("received", c.empty(Host()));

    const int32_t insert = AllocStmt();
    // Declared: with SQL type 0 the parameter reaches the driver typeless, which psqlODBC refuses.
    EXPECT_EQ(BindParam(insert, 1, 0, c.sqlType, Ptr("sent"), nullptr, c.length), SQL_SUCCESS);
    EXPECT_EQ(ExecDirect(insert, "INSERT INTO " + name + " VALUES (?)"), SQL_SUCCESS);
    EXPECT_EQ(FreeStmt(insert, SQL_DROP), SQL_SUCCESS);
    const int32_t select = AllocStmt();
    EXPECT_EQ(BindCol(select, 1, Ptr("received")), SQL_SUCCESS);
    EXPECT_EQ(ExecDirect(select, "SELECT v FROM " + name), SQL_SUCCESS);
    EXPECT_EQ(Fetch(select), SQL_SUCCESS);
    EXPECT_EQ(FreeStmt(select, SQL_DROP), SQL_SUCCESS);
    const std::string went = c.read(Host(), Var("sent"));
    const std::string came = c.read(Host(), Var("received"));
    EXPECT_EQ(came.size(), went.size()) << type;
    EXPECT_TRUE(came == went) << type;  // not shown: long and binary
  }
}

}  // namespace
