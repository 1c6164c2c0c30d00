// The driver manager's API. Every file that calls ODBC or names its types includes this header,
// never <sql.h> or <sqlext.h>. On Windows the system headers must come first, without min and max
// as macros.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>

// iODBC departs from ODBC 3 in a few calls, and the callers that meet them cope; its headers show
// themselves by the Unix compatibility header they include.
#ifdef _IODBCUNIX_H
constexpr bool kDriverManagerIsIodbc = true;
#else
constexpr bool kDriverManagerIsIodbc = false;
#endif
