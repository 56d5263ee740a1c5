# The real keychain against a Secret Service. These tests need a private session bus with an
# unlocked keyring (scripts/test.d/20-keychain.sh runs them inside scripts/with-session.sh); they
# carry the label `keychain` so the plain test run leaves them out, and they skip themselves
# unless ZIMO_KEYCHAIN_SESSION is set, so they never touch a developer's own keyring. The
# locked-keyring test skips unless ZIMO_LOCKED_KEYRING_SESSION is set instead, as it locks the
# session's keyring and answers its prompts on the display.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
foreach(name secret_keychain_test locked_keyring_test)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/keychain/${name}.cpp
                         ${CMAKE_SOURCE_DIR}/src/linux/secret_keychain.cpp)
  target_link_libraries(${name} PRIVATE zimo_lock PkgConfig::LIBSECRET GTest::gtest_main
                                        zimo_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS keychain TIMEOUT 90 RUN_SERIAL TRUE)
endforeach()
