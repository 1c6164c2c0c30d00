// Characters between the plug-in, which speaks Windows-1252, and servers that store UTF-8: each
// data source tells its driver so. Written through the plug-in and read back by plain ODBC, once
// in Windows-1252 and once by a client that speaks UTF-8.
#include <gtest/gtest.h>
#include <sql.h>

#include <string>
#include <vector>

#include "charset.h"
#include "statement_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// What the plug-in hands the driver for a text the host has (the tests write theirs in UTF-8).
std::string Windows1252(const std::string& utf8) {
  return host::MacRomanToAnsi(host::Utf8ToMacRoman(utf8));
}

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

// Every character that both sets have, beyond ASCII, in both directions of the conversion.
const std::vector<std::string> kAccented = {
    "déjà vu, naïve, Ça, façade, Æsir, Øresund, Ångström, Grüße",
    "€ 12 – “quoted” ‘single’ … • ™ œ Œ ‰ † ‡ ƒ",
    "¡¿ «» ° ± µ ¶ · ß ÿ",
};

TEST_P(Characters, AccentedTextsRoundTripAndReachTheServerAsTheSameCharacters) {
  for (std::size_t i = 0; i < kAccented.size(); ++i) {
    SCOPED_TRACE(kAccented[i]);
    const std::string id = std::to_string(i + 1);
    ASSERT_EQ(ExecDirect(stmt_, "INSERT INTO texts VALUES (" + id + ", '" + kAccented[i] + "')"),
              SQL_SUCCESS);
    EXPECT_EQ(Plain().Query("SELECT body FROM texts WHERE id = " + id),
              (Rows{{Windows1252(kAccented[i])}}));
    // Found by its own characters: the server compares what it stored with what it is sent.
    EXPECT_EQ(ExecDirect(stmt_, "DELETE FROM texts WHERE body = '" + kAccented[i] + "'"),
              SQL_SUCCESS);
    EXPECT_TRUE(Plain().Query("SELECT id FROM texts WHERE id = " + id).empty());
    ASSERT_EQ(ExecDirect(stmt_, "INSERT INTO texts VALUES (" + id + ", '" + kAccented[i] + "')"),
              SQL_SUCCESS);
  }
  if (Profile().Embedded()) return;  // it stores the bytes it is given
  // Stored as the characters, not as Windows-1252 bytes read as another set.
  auto utf8 = Utf8Client();
  for (std::size_t i = 0; i < kAccented.size(); ++i)
    EXPECT_EQ(utf8->Query("SELECT body FROM texts WHERE id = " + std::to_string(i + 1)),
              (Rows{{kAccented[i]}}));
}

TEST_P(ServerCharacters, TextsAnotherClientWroteInUtf8ReadBackAsWindows1252) {
  auto utf8 = Utf8Client();
  for (std::size_t i = 0; i < kAccented.size(); ++i)
    utf8->Exec("INSERT INTO texts VALUES (" + std::to_string(i + 1) + ", '" + kAccented[i] + "')");
  for (std::size_t i = 0; i < kAccented.size(); ++i)
    EXPECT_EQ(Plain().Query("SELECT body FROM texts WHERE id = " + std::to_string(i + 1)),
              (Rows{{Windows1252(kAccented[i])}}));
  // The plug-in's own statement finds them by the same characters.
  EXPECT_EQ(ExecDirect(stmt_, "UPDATE texts SET id = id + 10 WHERE body = '" + kAccented[0] + "'"),
            SQL_SUCCESS);
  EXPECT_EQ(Plain().Query("SELECT id FROM texts WHERE id > 10"), (Rows{{"11"}}));
}

TEST_P(ServerCharacters, ACharacterWindows1252LacksNeverArrivesAsTheBytesOfAnotherSet) {
  auto utf8 = Utf8Client();
  utf8->Exec("INSERT INTO texts VALUES (1, 'a\u03A9b')");  // Greek capital omega
  const std::string sql = "SELECT body FROM texts WHERE id = 1";
  if (*Profile().unmappableReadsAs != '\0') {
    EXPECT_EQ(Plain().Query(sql), (Rows{{std::string("a") + Profile().unmappableReadsAs + "b"}}));
  } else {
    EXPECT_EQ(Plain().FailingState(sql), Profile().unmappableState);
  }
}

}  // namespace
