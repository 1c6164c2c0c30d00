# Throwaway PostgreSQL and MariaDB servers for the module tests, as a CTest fixture: started
# before the first test that needs them, stopped after the last (also when tests fail; a watchdog
# stops them when ctest itself is interrupted). The tests find them through ZORVAN_SERVER_STATE.
set(ZORVAN_SERVER_STATE "${CMAKE_CURRENT_BINARY_DIR}/zorvan-servers.state")
set(ZORVAN_ODBC_DRIVER_DIRS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/odbc /usr/lib/x86_64-linux-gnu/odbc
    /usr/lib/aarch64-linux-gnu/odbc /usr/lib/odbc /usr/local/lib/odbc)
# Missing drivers are no configuration error: their tests report that they skip, and why.
find_library(ZORVAN_POSTGRES_ODBC_DRIVER NAMES psqlodbca.so PATHS ${ZORVAN_ODBC_DRIVER_DIRS} NO_DEFAULT_PATH)
find_library(ZORVAN_MARIADB_ODBC_DRIVER NAMES libmaodbc.so PATHS ${ZORVAN_ODBC_DRIVER_DIRS} NO_DEFAULT_PATH)
foreach(driver ZORVAN_POSTGRES_ODBC_DRIVER ZORVAN_MARIADB_ODBC_DRIVER)
  if(NOT ${driver})
    set(${driver} "")
  endif()
endforeach()

add_test(NAME servers_start COMMAND ${CMAKE_CURRENT_LIST_DIR}/servers.sh start ${ZORVAN_SERVER_STATE})
add_test(NAME servers_stop COMMAND ${CMAKE_CURRENT_LIST_DIR}/servers.sh stop ${ZORVAN_SERVER_STATE})
set_tests_properties(servers_start PROPERTIES FIXTURES_SETUP servers TIMEOUT 120)
set_tests_properties(servers_stop PROPERTIES FIXTURES_CLEANUP servers TIMEOUT 60)
