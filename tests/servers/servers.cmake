# Throwaway PostgreSQL and MariaDB servers for the module tests, as a CTest fixture: started
# before the first test that needs them, stopped after the last (also when tests fail; a watchdog
# stops them when ctest itself is interrupted). The tests find them through ZORVAN_SERVER_STATE.
set(ZORVAN_SERVER_STATE "${CMAKE_CURRENT_BINARY_DIR}/zorvan-servers.state")

add_test(NAME servers_start COMMAND ${CMAKE_CURRENT_LIST_DIR}/servers.sh start ${ZORVAN_SERVER_STATE})
add_test(NAME servers_stop COMMAND ${CMAKE_CURRENT_LIST_DIR}/servers.sh stop ${ZORVAN_SERVER_STATE})
set_tests_properties(servers_start PROPERTIES FIXTURES_SETUP servers TIMEOUT 120)
set_tests_properties(servers_stop PROPERTIES FIXTURES_CLEANUP servers TIMEOUT 60)
