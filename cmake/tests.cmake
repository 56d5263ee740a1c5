find_package(GTest REQUIRED)
include(GoogleTest)

# Test support, layered like the code: the platform fakes and vault records (lock), the fake
# service (base), and `TestApp` on top of both (app).
set(ZIMO_SUPPORT ${CMAKE_SOURCE_DIR}/tests/support)
add_library(zimo_fakes STATIC ${ZIMO_SUPPORT}/platform_fakes.cpp ${ZIMO_SUPPORT}/vault_fixture.cpp)
target_include_directories(zimo_fakes PUBLIC ${ZIMO_SUPPORT})
target_link_libraries(zimo_fakes PUBLIC zimo_lock GTest::gtest GTest::gmock PRIVATE zimo_warnings)

pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL REQUIRED)
add_library(zimo_fake_service STATIC ${ZIMO_SUPPORT}/fake_service.cpp ${ZIMO_SUPPORT}/test_pki.cpp
                                     ${ZIMO_SUPPORT}/connect_proxy.cpp ${ZIMO_SUPPORT}/fake_wallet.cpp)
target_include_directories(zimo_fake_service PUBLIC ${ZIMO_SUPPORT})
target_link_libraries(zimo_fake_service PUBLIC zimo_base PkgConfig::HTTPLIB OpenSSL::SSL
                                               OpenSSL::Crypto PRIVATE zimo_warnings)

add_library(zimo_test_support STATIC ${ZIMO_SUPPORT}/fakes.cpp ${ZIMO_SUPPORT}/lock_fixture.cpp)
target_link_libraries(zimo_test_support PUBLIC zimo_app zimo_fakes zimo_fake_service
                                        PRIVATE zimo_warnings)

add_executable(zimo-fake-service ${CMAKE_SOURCE_DIR}/tests/service/fake_service_main.cpp)
target_link_libraries(zimo-fake-service PRIVATE zimo_fake_service zimo_warnings)

# One executable per test file, so a crash in one file does not hide the others. Each links only
# its layer: a lock test that reached into the app would not link.
function(zimo_tests dir label)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*_test.cpp)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main zimo_warnings)
    target_compile_definitions(${name} PRIVATE
      ZIMO_FAKE_SERVICE_BIN="$<TARGET_FILE:zimo-fake-service>")
    add_dependencies(${name} zimo-fake-service)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label} TIMEOUT 120)
  endforeach()
endfunction()

zimo_tests(lock unit zimo_lock zimo_fakes)
zimo_tests(service service zimo_service zimo_fake_service)
zimo_tests(unit unit zimo_test_support)

# The real keychain of the Linux shell, in a private desktop session.
if(ZIMO_SHELL)
  include(${CMAKE_SOURCE_DIR}/tests/keychain/tests.cmake)
endif()
