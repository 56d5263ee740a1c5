# Service tests: the core against the fake service on 127.0.0.1, and the fake service as the
# process `zimo-fake-service` for end-to-end tests.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL REQUIRED)
# The fake service lives in the test support library, so core tests can start it in-process.
target_link_libraries(zimo_test_support PUBLIC PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto)

add_executable(zimo-fake-service ${CMAKE_CURRENT_LIST_DIR}/fake_service_main.cpp)
target_link_libraries(zimo-fake-service PRIVATE zimo_test_support zimo_warnings)

file(GLOB ZIMO_SERVICE_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
foreach(src IN LISTS ZIMO_SERVICE_TESTS)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE zimo_test_support GTest::gtest_main zimo_warnings)
  target_compile_definitions(${name} PRIVATE
    ZIMO_FAKE_SERVICE_BIN="$<TARGET_FILE:zimo-fake-service>")
  add_dependencies(${name} zimo-fake-service)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS service TIMEOUT 120)
endforeach()
