find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB ZIMO_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(zimo_test_support STATIC ${ZIMO_SUPPORT_SOURCES})
target_include_directories(zimo_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(zimo_test_support PUBLIC zimo_core GTest::gtest GTest::gmock PRIVATE zimo_warnings)

# Core tests: the core against fakes. Each test file is one executable, so a crash in one file
# does not hide the others.
file(GLOB ZIMO_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
foreach(src IN LISTS ZIMO_UNIT_TESTS)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE zimo_test_support GTest::gtest_main zimo_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit TIMEOUT 120)
endforeach()

# Service tests: the core against the fake service on loopback.
include(${CMAKE_SOURCE_DIR}/tests/service/tests.cmake OPTIONAL)

# The real keychain of the Linux shell, in a private desktop session.
if(ZIMO_SHELL)
  include(${CMAKE_SOURCE_DIR}/tests/keychain/tests.cmake)
endif()
