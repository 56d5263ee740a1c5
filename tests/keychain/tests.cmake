# The real keychain against a Secret Service. These tests need a private session bus with an
# unlocked keyring (scripts/test.d/20-keychain.sh runs them inside scripts/with-session.sh); they
# carry the label `keychain` so the plain test run leaves them out, and they skip themselves
# unless ZIMO_KEYCHAIN_SESSION is set, so they never touch a developer's own keyring.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
add_executable(secret_keychain_test ${CMAKE_SOURCE_DIR}/tests/keychain/secret_keychain_test.cpp
                                    ${CMAKE_SOURCE_DIR}/src/linux/secret_keychain.cpp)
target_link_libraries(secret_keychain_test PRIVATE zimo_lock PkgConfig::LIBSECRET GTest::gtest_main
                                                   zimo_warnings)
gtest_discover_tests(secret_keychain_test DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS keychain TIMEOUT 60 RUN_SERIAL TRUE)
