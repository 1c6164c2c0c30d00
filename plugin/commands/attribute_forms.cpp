/*
 * Classifies ODBC attributes by lookup in two constant tables, one for statements and one for
 * connections. Each entry pairs an attribute number with a form that says whether its value is a
 * number, a string, a held target or a bare address, and how wide a number is. An attribute
 * missing from its table comes back as refused, so a new one needs a row here before it can be
 * used. The same attribute can differ between the tables: SQL_ATTR_METADATA_ID is a kULen for a
 * statement and a kUInteger for a connection.
 */
#include "commands/attribute_forms.h"

namespace {

struct Entry {
  SQLINTEGER attribute;
  AttributeForm form;
};

constexpr AttributeForm kULen{AttributeForm::kNumber, kOdbcULen, false};
constexpr AttributeForm kUInteger{AttributeForm::kNumber, kOdbcUInteger, false};
// The bind types set onlyZero because 0 is the ODBC value for column-wise binding.
constexpr AttributeForm kColumnWise{AttributeForm::kNumber, kOdbcULen, true};
constexpr AttributeForm kString{AttributeForm::kString, {}, false};
constexpr AttributeForm kTarget{AttributeForm::kTarget, kOdbcAddress, false};
constexpr AttributeForm kAddress{AttributeForm::kAddressOnly, kOdbcAddress, false};
// Takes the member defaults: kind kRefused, an empty layout, onlyZero false.
constexpr AttributeForm kRefused{};

// The binding layout is column-wise at the buffers' own addresses: no offset pointer and no
// row-wise bind type can describe it.
constexpr Entry kStatement[] = {
    {SQL_ATTR_APP_PARAM_DESC, kAddress},
    {SQL_ATTR_APP_ROW_DESC, kAddress},
    {SQL_ATTR_ASYNC_ENABLE, kULen},
    {SQL_ATTR_CONCURRENCY, kULen},
    {SQL_ATTR_CURSOR_SCROLLABLE, kULen},
    {SQL_ATTR_CURSOR_SENSITIVITY, kULen},
    {SQL_ATTR_CURSOR_TYPE, kULen},
    {SQL_ATTR_ENABLE_AUTO_IPD, kULen},
    {SQL_ATTR_FETCH_BOOKMARK_PTR, kTarget},
    {SQL_ATTR_IMP_PARAM_DESC, kAddress},
    {SQL_ATTR_IMP_ROW_DESC, kAddress},
    {SQL_ATTR_KEYSET_SIZE, kULen},
    {SQL_ATTR_MAX_LENGTH, kULen},
    {SQL_ATTR_MAX_ROWS, kULen},
    {SQL_ATTR_METADATA_ID, kULen},
    {SQL_ATTR_NOSCAN, kULen},
    {SQL_ATTR_PARAM_BIND_OFFSET_PTR, kAddress},
    {SQL_ATTR_PARAM_BIND_TYPE, kColumnWise},
    {SQL_ATTR_PARAM_OPERATION_PTR, kTarget},
    {SQL_ATTR_PARAM_STATUS_PTR, kTarget},
    {SQL_ATTR_PARAMS_PROCESSED_PTR, kTarget},
    {SQL_ATTR_PARAMSET_SIZE, kULen},
    {SQL_ATTR_QUERY_TIMEOUT, kULen},
    {SQL_ATTR_RETRIEVE_DATA, kULen},
    {SQL_ATTR_ROW_ARRAY_SIZE, kULen},
    {SQL_ATTR_ROW_BIND_OFFSET_PTR, kAddress},
    {SQL_ATTR_ROW_BIND_TYPE, kColumnWise},
    {SQL_ATTR_ROW_NUMBER, kULen},
    {SQL_ATTR_ROW_OPERATION_PTR, kTarget},
    {SQL_ATTR_ROW_STATUS_PTR, kTarget},
    {SQL_ATTR_ROWS_FETCHED_PTR, kTarget},
    {SQL_ATTR_SIMULATE_CURSOR, kULen},
    {SQL_ATTR_USE_BOOKMARKS, kULen},
    {SQL_ROWSET_SIZE, kULen},
};

constexpr Entry kConnection[] = {
    {SQL_ATTR_ACCESS_MODE, kUInteger},
    {SQL_ATTR_ASYNC_ENABLE, kULen},
    {SQL_ATTR_AUTO_IPD, kUInteger},
    {SQL_ATTR_AUTOCOMMIT, kUInteger},
    {SQL_ATTR_CONNECTION_DEAD, kUInteger},
    {SQL_ATTR_CONNECTION_TIMEOUT, kUInteger},
    {SQL_ATTR_CURRENT_CATALOG, kString},
    {SQL_ATTR_LOGIN_TIMEOUT, kUInteger},
    {SQL_ATTR_METADATA_ID, kUInteger},
    {SQL_ATTR_ODBC_CURSORS, kULen},
    {SQL_ATTR_PACKET_SIZE, kUInteger},
    {SQL_ATTR_QUIET_MODE, kAddress},  // a window
    {SQL_ATTR_TRACE, kUInteger},
    {SQL_ATTR_TRACEFILE, kString},
    {SQL_ATTR_TRANSLATE_LIB, kString},
    {SQL_ATTR_TRANSLATE_OPTION, kUInteger},
    {SQL_ATTR_TXN_ISOLATION, kUInteger},
};

template <std::size_t N>
AttributeForm Find(const Entry (&table)[N], SQLINTEGER attribute) {
  // The first match wins, so a second row for the same attribute would have no effect.
  for (const Entry& entry : table)
    if (entry.attribute == attribute) return entry.form;
  return kRefused;
}

}  // namespace

AttributeForm StatementAttributeForm(SQLINTEGER attribute) { return Find(kStatement, attribute); }

AttributeForm ConnectionAttributeForm(SQLINTEGER attribute) { return Find(kConnection, attribute); }

bool IsRowSetSize(SQLINTEGER attribute) {
  return attribute == SQL_ATTR_ROW_ARRAY_SIZE || attribute == SQL_ROWSET_SIZE;
}

// Targets and addresses are answered as numbers too, through their kOdbcAddress layout. A refused
// form would reach NumberAnswer with an empty layout, so the caller must rule it out first.
AnswerForm AnswerFormOf(AttributeForm form) {
  if (form.kind == AttributeForm::kString) return kCharacterAnswer;
  return NumberAnswer(form.layout);
}
