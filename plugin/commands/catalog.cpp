// Catalog commands: each passes the host's names and options through to one ODBC catalog
// function, which leaves a result set on the statement for the fetching commands to read.

#include "commands/command_support.h"
#include "commands/commands.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "registry/statement.h"

namespace {

// An empty host string puts no restriction on its argument: the driver gets a null pointer.
// A null catalog or schema means any; an empty one would mean objects that have none.
template <typename Text>
SQLCHAR* Restriction(Text& name) {
  return name.Length() > 0 ? name.Chars() : nullptr;
}

// Table and procedure names that go to the driver as strings even when empty: the driver
// decides what an empty name means.
template <typename Text>
SQLCHAR* Always(Text& name) {
  return name.Chars();
}

// An option of parameter `index`; false, with 11019 raised, when it does not fit.
bool Option(PluginBlock* block, int16_t index, SQLUSMALLINT& option) {
  return NumberArgument(PA_GetLongParameter(block, index), option);
}

// The shape every catalog command shares: the caller reads its parameters first, then the
// statement ID is resolved and the driver called on its handle.
template <typename Call>
void OnCatalog(PluginBlock* block, Call call) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  ReportResult(block, call(statement->Handle()));
}

}  // namespace

void ODBC_SQLTables(PluginBlock* block) {
  StringParameter catalog(block, 2), schema(block, 3), table(block, 4), types(block, 5);
  OnCatalog(block, [&](SQLHSTMT s) {
    return SQLTables(s, Restriction(catalog), SQL_NTS, Restriction(schema), SQL_NTS,
                     Restriction(table), SQL_NTS, Restriction(types), SQL_NTS);
  });
}

void ODBC_SQLColumns(PluginBlock* block) {
  StringParameter catalog(block, 2), schema(block, 3), table(block, 4), column(block, 5);
  OnCatalog(block, [&](SQLHSTMT s) {
    return SQLColumns(s, Restriction(catalog), SQL_NTS, Restriction(schema), SQL_NTS,
                      Restriction(table), SQL_NTS, Restriction(column), SQL_NTS);
  });
}

void ODBC_SQLColumnPrivileges(PluginBlock* block) {
  // Texts, so that names longer than a host string reach the driver whole.
  InputText catalog(block, 2), schema(block, 3), table(block, 4), column(block, 5);
  if (!catalog.Ok() || !schema.Ok() || !table.Ok() || !column.Ok())
    return ReportResult(block, SQL_SUCCESS);
  OnCatalog(block, [&](SQLHSTMT s) {
    return SQLColumnPrivileges(s, Restriction(catalog), SQL_NTS, Restriction(schema), SQL_NTS,
                               Restriction(table), SQL_NTS, Restriction(column), SQL_NTS);
  });
}

void ODBC_SQLTablePrivileges(PluginBlock* block) {
  StringParameter catalog(block, 2), schema(block, 3), table(block, 4);
  OnCatalog(block, [&](SQLHSTMT s) {
    return SQLTablePrivileges(s, Restriction(catalog), SQL_NTS, Restriction(schema), SQL_NTS,
                              Restriction(table), SQL_NTS);
  });
}

void ODBC_SQLPrimaryKeys(PluginBlock* block) {
  StringParameter catalog(block, 2), schema(block, 3), table(block, 4);
  OnCatalog(block, [&](SQLHSTMT s) {
    return SQLPrimaryKeys(s, Restriction(catalog), SQL_NTS, Restriction(schema), SQL_NTS,
                          Always(table), SQL_NTS);
  });
}

void ODBC_SQLForeignKeys(PluginBlock* block) {
  StringParameter primaryCatalog(block, 2), primarySchema(block, 3), primaryTable(block, 4);
  StringParameter foreignCatalog(block, 5), foreignSchema(block, 6), foreignTable(block, 7);
  OnCatalog(block, [&](SQLHSTMT s) {
    return SQLForeignKeys(s, Restriction(primaryCatalog), SQL_NTS, Restriction(primarySchema),
                          SQL_NTS, Always(primaryTable), SQL_NTS, Restriction(foreignCatalog),
                          SQL_NTS, Restriction(foreignSchema), SQL_NTS, Always(foreignTable),
                          SQL_NTS);
  });
}

void ODBC_SQLProcedures(PluginBlock* block) {
  StringParameter catalog(block, 2), schema(block, 3), procedure(block, 4);
  OnCatalog(block, [&](SQLHSTMT s) {
    return SQLProcedures(s, Restriction(catalog), SQL_NTS, Restriction(schema), SQL_NTS,
                         Always(procedure), SQL_NTS);
  });
}

void ODBC_SQLProcedureColumns(PluginBlock* block) {
  StringParameter catalog(block, 2), schema(block, 3), procedure(block, 4), column(block, 5);
  OnCatalog(block, [&](SQLHSTMT s) {
    return SQLProcedureColumns(s, Restriction(catalog), SQL_NTS, Restriction(schema), SQL_NTS,
                               Restriction(procedure), SQL_NTS, Restriction(column), SQL_NTS);
  });
}

void ODBC_SQLStatistics(PluginBlock* block) {
  StringParameter catalog(block, 2), schema(block, 3), table(block, 4);
  SQLUSMALLINT unique = 0;
  SQLUSMALLINT reserved = 0;
  if (!Option(block, 5, unique) || !Option(block, 6, reserved))
    return ReportResult(block, SQL_SUCCESS);
  OnCatalog(block, [&](SQLHSTMT s) {
    return SQLStatistics(s, Restriction(catalog), SQL_NTS, Restriction(schema), SQL_NTS,
                         Always(table), SQL_NTS, unique, reserved);
  });
}

void ODBC_SQLSpecialColumns(PluginBlock* block) {
  SQLUSMALLINT identifierType = 0;
  SQLUSMALLINT scope = 0;
  SQLUSMALLINT nullable = 0;
  if (!Option(block, 2, identifierType) || !Option(block, 6, scope) || !Option(block, 7, nullable))
    return ReportResult(block, SQL_SUCCESS);
  StringParameter catalog(block, 3), schema(block, 4), table(block, 5);
  OnCatalog(block, [&](SQLHSTMT s) {
    return SQLSpecialColumns(s, identifierType, Restriction(catalog), SQL_NTS,
                             Restriction(schema), SQL_NTS, Always(table), SQL_NTS, scope,
                             nullable);
  });
}

void ODBC_SQLGetTypeInfo(PluginBlock* block) {
  SQLSMALLINT dataType = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 2), dataType))
    return ReportResult(block, SQL_SUCCESS);
  OnCatalog(block, [&](SQLHSTMT s) { return SQLGetTypeInfo(s, dataType); });
}
