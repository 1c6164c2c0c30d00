// The host's two character sets on every driver: the classic ones (Mac Roman, and Windows-1252 on
// the data sources that tell their driver so) and UTF-8 (on data sources left at the drivers'
// defaults). Texts reach the database as their characters and come back as them, a byte limit
// cuts at a whole character, and what the host replaces it counts. What other clients see is the
// stored bytes, read back in hex.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "binding_commands.h"
#include "charset.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
constexpr int32_t kValueDoesNotFit = 11017;

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class CharsetModes : public BindingCommands {
 protected:
  void SetUp() override {
    BindingCommands::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Plain().Exec("CREATE TABLE texts (id INTEGER, body " + TextType() + ")");
  }

  bool Utf8() const { return GetParam().charsets == host::Charsets::kUtf8; }
  // Characters both ways carry: any in UTF-8, those Mac Roman and Windows-1252 share in classic.
  std::string Sample() const { return Utf8() ? "é € Ω 日本 😀" : "é € œ Ç ß"; }
  // A column that holds more than a text slot.
  std::string TextType() { return Plain().ColumnType(SQL_LONGVARCHAR, 0); }

  // The bytes the database holds for a text the plug-in wrote: the characters' UTF-8, but the
  // embedded driver stores the Windows-1252 bytes the classic sets give it.
  std::string Stored(const std::string& utf8) const {
    if (Utf8() || !Profile().Embedded()) return utf8;
    return host::MacRomanToAnsi(host::Utf8ToMacRoman(utf8));
  }
  std::string StoredHex(int32_t id) {
    return DriverTest::StoredHex("texts", "body", "id = " + std::to_string(id));
  }

  // Runs `sql` with one parameter bound to the host variable `name`.
  int32_t ExecWith(const std::string& sql, int32_t sqlType, const std::string& name, int32_t size) {
    const int32_t stmt = AllocStmt();
    EXPECT_EQ(BindParam(stmt, 1, 0, sqlType, Ptr(name), nullptr, size), SQL_SUCCESS);
    return ExecDirect(stmt, sql);
  }
  // Whether the driver, asked through plain ODBC, fills a character slot too short for the value
  // whole, with no terminator (else it ends the cut value with a NUL).
  bool DriverFillsCharacterSlots() {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &stmt);
    SQLCHAR sql[] = "SELECT 'abcdefgh'";
    SQLCHAR slot[4] = {'x', 'x', 'x', 'x'};
    SQLLEN length = 0;
    EXPECT_EQ(SQLExecDirect(stmt, sql, SQL_NTS), SQL_SUCCESS);
    SQLBindCol(stmt, 1, SQL_C_CHAR, slot, sizeof slot, &length);
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS_WITH_INFO);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return slot[3] != '\0';
  }
  // Fetches the body of row `id` into the host variable `name` (bound as it stands).
  int32_t FetchInto(int32_t id, const std::string& name) {
    const int32_t stmt = AllocStmt();
    EXPECT_EQ(ExecDirect(stmt, "SELECT body FROM texts WHERE id = " + std::to_string(id)), SQL_SUCCESS);
    EXPECT_EQ(BindCol(stmt, 1, Ptr(name)), SQL_SUCCESS);
    return Fetch(stmt);
  }
};
INSTANTIATE_IN_BOTH_CHARSETS_ON_EVERY_DRIVER(CharsetModes);

TEST_P(CharsetModes, TextsTheHostWritesAreStoredAsTheirCharacters) {
  const std::string sample = Sample();
  ASSERT_EQ(ExecDirect(AllocStmt(), "INSERT INTO texts VALUES (1, '" + sample + "')"), SQL_SUCCESS);
  SetVar("text", host::TextValue(Host().Handles(), sample));
  EXPECT_EQ(ExecWith("INSERT INTO texts VALUES (2, ?)", SQL_LONGVARCHAR, "text", 16000), SQL_SUCCESS);
  SetVar("string", host::StringValue(sample));
  EXPECT_EQ(ExecWith("INSERT INTO texts VALUES (3, ?)", SQL_VARCHAR, "string", 255), SQL_SUCCESS);
  for (int32_t id = 1; id <= 3; ++id)
    EXPECT_EQ(StoredHex(id), UpperHex(Stored(sample))) << "row " << id;
  // The database compares what it stored with the characters of the plug-in's own statement.
  SetVar("count", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, "SELECT COUNT(*) FROM texts WHERE body LIKE '" + sample + "'"), SQL_SUCCESS);
  ASSERT_EQ(BindCol(stmt, 1, Ptr("count")), SQL_SUCCESS);
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Long("count"), 3);
  EXPECT_EQ(host::TakeReplacedCharacters(), 0u);
}

TEST_P(CharsetModes, TextsAnotherProgramWroteComeBackAsTheirCharacters) {
  // Only a server converts; the embedded driver hands the classic sets UTF-8 bytes as they lie.
  if (!Utf8() && Profile().Embedded()) return;
  Utf8Client()->Exec("INSERT INTO texts VALUES (1, '" + Sample() + "')");
  SetVar("text", host::TextValue(Host().Handles(), ""));
  EXPECT_EQ(FetchInto(1, "text"), SQL_SUCCESS);
  EXPECT_EQ(TextVar("text"), Sample());
  SetVar("strings", host::NewArray(Host().Handles(), kindArrayString, 0, 255));
  EXPECT_EQ(FetchInto(1, "strings"), SQL_SUCCESS);
  EXPECT_EQ(host::StringElementOf(Var("strings"), 1), Sample());
  EXPECT_EQ(host::TakeReplacedCharacters(), 0u);
}

// A value against a binding's slot: whole when it fits, else cut by the driver (which says so)
// at the last whole character. A text slot's cut falls at byte 15999, or at 16000 for a driver
// that fills the slot with no terminator.
struct LimitCase {
  const char* what;
  host::Charsets charsets;
  std::string value;
  std::string kept;  // what the host variable holds
  std::string keptFromAFilledSlot = "";  // when it differs
};

const std::vector<LimitCase>& StringSlotCases() {
  using host::Charsets;
  static const std::vector<LimitCase> cases = {
      {"255 bytes of two-byte characters", Charsets::kUtf8, "a" + Repeat("é", 127), "a" + Repeat("é", 127)},
      {"cut inside a two-byte character", Charsets::kUtf8, Repeat("é", 129), Repeat("é", 127)},
      {"cut inside a three-byte character", Charsets::kUtf8, "ab" + Repeat("日", 85), "ab" + Repeat("日", 84)},
      {"cut inside a four-byte character", Charsets::kUtf8, "a" + Repeat("😀", 64), "a" + Repeat("😀", 63)},
      {"255 characters", Charsets::kClassic, Repeat("é", 255), Repeat("é", 255)},
      {"257 characters", Charsets::kClassic, Repeat("é", 257), Repeat("é", 255)},
  };
  return cases;
}

const std::vector<LimitCase>& TextSlotCases() {
  using host::Charsets;
  static const std::vector<LimitCase> cases = {
      {"15999 bytes", Charsets::kUtf8, "a" + Repeat("é", 7999), "a" + Repeat("é", 7999)},
      {"cut inside a two-byte character", Charsets::kUtf8, Repeat("é", 8001), Repeat("é", 7999),
       Repeat("é", 8000)},
      // Both cuts fall inside the character at bytes 15998 to 16000.
      {"cut inside a three-byte character", Charsets::kUtf8, "ab" + Repeat("日", 5334), "ab" + Repeat("日", 5332)},
      {"cut inside a four-byte character", Charsets::kUtf8, "ab" + Repeat("😀", 4001), "ab" + Repeat("😀", 3999)},
      {"15999 characters", Charsets::kClassic, Repeat("é", 15999), Repeat("é", 15999)},
      {"16002 characters", Charsets::kClassic, Repeat("é", 16002), Repeat("é", 15999), Repeat("é", 16000)},
  };
  return cases;
}

TEST_P(CharsetModes, FetchedValuesAtTheSlotsLimitsEndAtAWholeCharacter) {
  int32_t id = 0;
  const bool fillsSlots = DriverFillsCharacterSlots();
  for (const auto& [slot, cases] : {std::make_pair("string", &StringSlotCases()),
                                    std::make_pair("text", &TextSlotCases())}) {
    for (const LimitCase& c : *cases) {
      if (c.charsets != GetParam().charsets) continue;
      SCOPED_TRACE(std::string(slot) + " slot: " + c.what);
      ++id;
      ASSERT_EQ(ExecDirect(AllocStmt(), "INSERT INTO texts VALUES (" + std::to_string(id) + ", '" +
                                            c.value + "')"),
                SQL_SUCCESS);
      ASSERT_EQ(StoredHex(id), UpperHex(Stored(c.value)));
      const bool cut = c.kept != c.value;
      // The host holds whole characters itself, not only when it is read.
      const std::string kept =
          fillsSlots && !c.keptFromAFilledSlot.empty() ? c.keptFromAFilledSlot : c.kept;
      if (std::string(slot) == "string") {
        SetVar("v", host::StringValue(""));
        EXPECT_EQ(FetchInto(id, "v"), cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
        EXPECT_EQ(host::StringOf(Var("v")), kept);
        const auto& chars = Var("v").u.string.chars;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(chars + 1), chars[0]), host::Utf8ToHost(kept));
      } else {
        SetVar("v", host::TextValue(Host().Handles(), ""));
        EXPECT_EQ(FetchInto(id, "v"), cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
        EXPECT_EQ(TextVar("v"), kept);
        const std::string held = Host().Handles().Bytes(Var("v").u.text.handle);
        EXPECT_EQ(held, host::Utf8ToHost(kept));
      }
      EXPECT_EQ(host::TakeReplacedCharacters(), 0u);
    }
  }
}

TEST_P(CharsetModes, SentValuesUpToTheSlotGoWholeAndALongerTextIsRefused) {
  const std::string twoBytes = Utf8() ? "é" : "éé";  // two host bytes
  SetVar("text", host::TextValue(Host().Handles(), Repeat(twoBytes, 8000)));
  EXPECT_EQ(ExecWith("INSERT INTO texts VALUES (1, ?)", SQL_LONGVARCHAR, "text", 16000), SQL_SUCCESS);
  EXPECT_EQ(StoredHex(1), UpperHex(Stored(Repeat(twoBytes, 8000))));
  SetVar("string", host::StringValue("a" + Repeat(twoBytes, 127)));
  EXPECT_EQ(ExecWith("INSERT INTO texts VALUES (2, ?)", SQL_VARCHAR, "string", 255), SQL_SUCCESS);
  EXPECT_EQ(StoredHex(2), UpperHex(Stored("a" + Repeat(twoBytes, 127))));
  // One byte more than the slot: the driver never sees a character cut in two.
  SetVar("text", host::TextValue(Host().Handles(), "a" + Repeat(twoBytes, 8000)));
  EXPECT_EQ(ExecWith("INSERT INTO texts VALUES (3, ?)", SQL_LONGVARCHAR, "text", 16000), kValueDoesNotFit);
  EXPECT_TRUE(Plain().Query("SELECT id FROM texts WHERE id = 3").empty());
}

TEST_P(CharsetModes, AStringCutToAnElementOrAFieldKeepsWholeCharacters) {
  // 101 and 82 host bytes; an element of 81 bytes holds 80, a field's area 81.
  const std::string forElement = Utf8() ? "a" + Repeat("é", 50) : Repeat("é", 101);
  const std::string forField = Utf8() ? Repeat("é", 41) : Repeat("é", 82);
  ASSERT_EQ(ExecDirect(AllocStmt(), "INSERT INTO texts VALUES (1, '" + forElement + "')"), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(AllocStmt(), "INSERT INTO texts VALUES (2, '" + forField + "')"), SQL_SUCCESS);

  SetVar("strings", host::NewArray(Host().Handles(), kindArrayString, 0, 81));
  FetchInto(1, "strings");
  const std::string element = Utf8() ? "a" + Repeat("é", 39) : Repeat("é", 80);
  EXPECT_EQ(host::StringElementOf(Var("strings"), 1), element);
  // Sent again, the element goes as the whole characters it holds.
  EXPECT_EQ(ExecWith("INSERT INTO texts VALUES (3, ?)", SQL_VARCHAR, "strings", 80), SQL_SUCCESS);
  EXPECT_EQ(StoredHex(3), UpperHex(Stored(element)));

  Host().Tables().AddField(2, 1, fieldString, 200);
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, "SELECT body FROM texts WHERE id = 2"), SQL_SUCCESS);
  ASSERT_EQ(BindCol(stmt, 1, PointerToField(2, 1)), SQL_SUCCESS);
  Fetch(stmt);
  const std::string field = Utf8() ? Repeat("é", 40) : Repeat("é", 81);
  // The host keeps whole characters itself, not only when it is read.
  EXPECT_EQ(Host().Tables().Value(2, 1).string, host::Utf8ToHost(field));
  EXPECT_EQ(Host().Tables().String(2, 1), field);
  EXPECT_EQ(host::TakeReplacedCharacters(), 0u);
}

TEST_P(CharsetModes, ACharacterTheHostCannotHoldIsReplacedAndCounted) {
  if (Utf8() && !Profile().Embedded()) return;  // a server stores no bytes that are not UTF-8
  if (Profile().Embedded()) {
    // Windows-1252's Š has no Mac Roman counterpart; E9 alone is no UTF-8.
    Plain().ExecWithBytes("INSERT INTO texts VALUES (1, CAST(? AS TEXT))", Utf8() ? "a\xE9" "b" : "a\x8A" "b");
  } else {
    Utf8Client()->Exec("INSERT INTO texts VALUES (1, 'a\u0160b')");
  }
  host::TakeReplacedCharacters();
  SetVar("text", host::TextValue(Host().Handles(), ""));
  EXPECT_EQ(FetchInto(1, "text"), SQL_SUCCESS);
  EXPECT_EQ(TextVar("text"), Utf8() ? "a\uFFFDb" : "a?b");
  EXPECT_EQ(host::TakeReplacedCharacters(), 1u);
}

}  // namespace
