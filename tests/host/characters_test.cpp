// Characters between the plug-in, which speaks Windows-1252, and servers that store UTF-8: each
// data source tells its driver so. Written through the plug-in and read back by plain ODBC, once
// in Windows-1252 and once by a client that speaks UTF-8.
#include <gtest/gtest.h>
#include <sql.h>

#include <string>
#include <vector>

#include "statement_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class Characters : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    stmt_ = AllocStmt();
    ASSERT_EQ(ExecDirect(stmt_, "CREATE TABLE texts (id INTEGER, body VARCHAR(200))"), SQL_SUCCESS);
  }
  // A plain client that speaks UTF-8 to the same database.
  std::unique_ptr<PlainOdbc> Utf8Client() { return PlainWith(Profile().utf8ClientAttributes); }

  int32_t stmt_ = 0;
};
INSTANTIATE_ON_EVERY_DRIVER(Characters);

// The embedded driver stores the bytes it is given: only servers convert.
class ServerCharacters : public Characters {};
INSTANTIATE_ON_EVERY_SERVER(ServerCharacters);

// Every character that both sets have, beyond ASCII, in both directions of the conversion, and
// its bytes in Windows-1252.
const struct Accented {
  std::string utf8;
  std::string windows1252;
} kAccented[] = {
    {"déjà vu, naïve, Ça, façade, Æsir, Øresund, Ångström, Grüße",
     "d\xe9j\xe0 vu, na\xefve, \xc7" "a, fa\xe7" "ade, \xc6sir, \xd8resund, \xc5ngstr\xf6m, Gr\xfc\xdf" "e"},
    {"€ 12 – “quoted” ‘single’ … • ™ œ Œ ‰ † ‡ ƒ",
     "\x80 12 \x96 \x93quoted\x94 \x91single\x92 \x85 \x95 \x99 \x9c \x8c \x89 \x86 \x87 \x83"},
    {"¡¿ «» ° ± µ ¶ · ß ÿ", "\xa1\xbf \xab\xbb \xb0 \xb1 \xb5 \xb6 \xb7 \xdf \xff"},
};
constexpr std::size_t kAccentedCount = sizeof kAccented / sizeof kAccented[0];

TEST_P(Characters, AccentedTextsRoundTripAndReachTheServerAsTheSameCharacters) {
  for (std::size_t i = 0; i < kAccentedCount; ++i) {
    SCOPED_TRACE(kAccented[i].utf8);
    const std::string id = std::to_string(i + 1);
    ASSERT_EQ(ExecDirect(stmt_, "INSERT INTO texts VALUES (" + id + ", '" + kAccented[i].utf8 + "')"),
              SQL_SUCCESS);
    EXPECT_EQ(Plain().Query("SELECT body FROM texts WHERE id = " + id),
              (Rows{{kAccented[i].windows1252}}));
    // Found by its own characters: the server compares what it stored with what it is sent.
    EXPECT_EQ(ExecDirect(stmt_, "DELETE FROM texts WHERE body = '" + kAccented[i].utf8 + "'"),
              SQL_SUCCESS);
    EXPECT_TRUE(Plain().Query("SELECT id FROM texts WHERE id = " + id).empty());
    ASSERT_EQ(ExecDirect(stmt_, "INSERT INTO texts VALUES (" + id + ", '" + kAccented[i].utf8 + "')"),
              SQL_SUCCESS);
  }
  if (Profile().Embedded()) return;  // it stores the bytes it is given
  // Stored as the characters, not as Windows-1252 bytes read as another set.
  auto utf8 = Utf8Client();
  for (std::size_t i = 0; i < kAccentedCount; ++i)
    EXPECT_EQ(utf8->Query("SELECT body FROM texts WHERE id = " + std::to_string(i + 1)),
              (Rows{{kAccented[i].utf8}}));
}

TEST_P(ServerCharacters, TextsAnotherClientWroteInUtf8ReadBackAsWindows1252) {
  auto utf8 = Utf8Client();
  for (std::size_t i = 0; i < kAccentedCount; ++i)
    utf8->Exec("INSERT INTO texts VALUES (" + std::to_string(i + 1) + ", '" + kAccented[i].utf8 + "')");
  for (std::size_t i = 0; i < kAccentedCount; ++i)
    EXPECT_EQ(Plain().Query("SELECT body FROM texts WHERE id = " + std::to_string(i + 1)),
              (Rows{{kAccented[i].windows1252}}));
  // The plug-in's own statement finds them by the same characters.
  EXPECT_EQ(ExecDirect(stmt_, "UPDATE texts SET id = id + 10 WHERE body = '" + kAccented[0].utf8 + "'"),
            SQL_SUCCESS);
  EXPECT_EQ(Plain().Query("SELECT id FROM texts WHERE id > 10"), (Rows{{"11"}}));
}

TEST_P(ServerCharacters, ACharacterWindows1252LacksNeverArrivesAsTheBytesOfAnotherSet) {
  auto utf8 = Utf8Client();
  utf8->Exec("INSERT INTO texts VALUES (1, 'a\u03A9b')");  // Greek capital omega
  const std::string sql = "SELECT body FROM texts WHERE id = 1";
  // Through the plug-in: the replacement the server sends, or the driver's failure.
  SetVar("body", host::TextValue(Host().Handles(), "before"));
  const int32_t stmt = AllocStmt();
  auto bind = Call();
  bind->AddLong(stmt);
  bind->AddLong(1);
  bind->AddRaw(PointerTo("body"));
  bind->AddRaw(NilPointer());
  ASSERT_EQ(bind->Run(host::kODBC_SQLBindCol), SQL_SUCCESS);
  int32_t result = ExecDirect(stmt, sql);
  if (result == SQL_SUCCESS) result = OnStatement(host::kODBC_SQLFetch, stmt);
  if (*Profile().unmappableReadsAs != '\0') {
    const std::string replaced = std::string("a") + Profile().unmappableReadsAs + "b";
    EXPECT_EQ(Plain().Query(sql), (Rows{{replaced}}));
    EXPECT_EQ(result, SQL_SUCCESS);
    EXPECT_EQ(host::TextOf(Host().Handles(), Var("body")), replaced);
  } else {
    EXPECT_EQ(Plain().FailingState(sql), Profile().unmappableState);
    EXPECT_EQ(result, SQL_ERROR);
    EXPECT_EQ(host::TextOf(Host().Handles(), Var("body")), "before");
  }
}

}  // namespace
