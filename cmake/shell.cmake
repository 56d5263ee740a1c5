# The Linux application: the GTK/WebKitGTK shell around the core, with the built page embedded.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
pkg_check_modules(NOTIFY REQUIRED IMPORTED_TARGET libnotify)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The page: `npm run build` writes dist/ whenever web/ or the lock file changes. Without web/
# (a checkout of the shell alone) a dist/ built elsewhere is used as it stands.
set(ZIMO_DIST ${CMAKE_SOURCE_DIR}/dist)
set(ZIMO_PAGE_STAMP ${CMAKE_BINARY_DIR}/page.stamp)
if(EXISTS ${CMAKE_SOURCE_DIR}/web AND EXISTS ${CMAKE_SOURCE_DIR}/package.json)
  file(GLOB_RECURSE ZIMO_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
  list(FILTER ZIMO_WEB_SOURCES EXCLUDE REGEX "/node_modules/")
  set(ZIMO_PAGE_INPUTS ${ZIMO_WEB_SOURCES} ${CMAKE_SOURCE_DIR}/package.json)
  if(EXISTS ${CMAKE_SOURCE_DIR}/package-lock.json)
    list(APPEND ZIMO_PAGE_INPUTS ${CMAKE_SOURCE_DIR}/package-lock.json)
  endif()
  add_custom_command(
    OUTPUT ${ZIMO_PAGE_STAMP}
    COMMAND sh -c "[ -d node_modules ] || npm ci --no-audit --no-fund"
    COMMAND npm run build
    COMMAND ${CMAKE_COMMAND} -E touch ${ZIMO_PAGE_STAMP}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DEPENDS ${ZIMO_PAGE_INPUTS}
    COMMENT "Building the page"
    VERBATIM)
elseif(EXISTS ${ZIMO_DIST}/manifest.json)
  file(GLOB_RECURSE ZIMO_DIST_FILES CONFIGURE_DEPENDS ${ZIMO_DIST}/*)
  add_custom_command(
    OUTPUT ${ZIMO_PAGE_STAMP}
    COMMAND ${CMAKE_COMMAND} -E touch ${ZIMO_PAGE_STAMP}
    DEPENDS ${ZIMO_DIST_FILES}
    VERBATIM)
else()
  message(FATAL_ERROR "the page is missing: neither web/ with package.json nor a built dist/")
endif()

set(ZIMO_PAGE_ASSETS ${CMAKE_BINARY_DIR}/generated/page_assets.cpp)
add_custom_command(
  OUTPUT ${ZIMO_PAGE_ASSETS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/embed_page.py ${ZIMO_DIST}
          ${ZIMO_PAGE_ASSETS}
  DEPENDS ${ZIMO_PAGE_STAMP} ${CMAKE_SOURCE_DIR}/cmake/embed_page.py
  COMMENT "Embedding the page"
  VERBATIM)

# The tray picture and the default window icon, drawn by icons/make_icons.py.
set(ZIMO_APP_ICONS ${CMAKE_BINARY_DIR}/generated/app_icons.cpp)
add_custom_command(
  OUTPUT ${ZIMO_APP_ICONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/embed_icons.py ${ZIMO_APP_ICONS}
          tray_picture=${CMAKE_SOURCE_DIR}/icons/tray.png
          window_icon=${CMAKE_SOURCE_DIR}/icons/32x32.png
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/embed_icons.py ${CMAKE_SOURCE_DIR}/icons/tray.png
          ${CMAKE_SOURCE_DIR}/icons/32x32.png
  COMMENT "Embedding the icons"
  VERBATIM)

file(GLOB ZIMO_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/linux/*.cpp)
add_library(zimo_shell STATIC ${ZIMO_SHELL_SOURCES} ${ZIMO_PAGE_ASSETS} ${ZIMO_APP_ICONS})
target_include_directories(zimo_shell PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zimo_shell
  PUBLIC zimo_app PkgConfig::GTK3 PkgConfig::WEBKIT PkgConfig::APPINDICATOR PkgConfig::NOTIFY
         PkgConfig::SECRET PkgConfig::GIO
  PRIVATE zimo_warnings zimo_hardening)

# Two executables from one entry: the app, and the test build that talks to the fake service on
# a fixed loopback port and allows the web inspector and WebDriver automation.
add_executable(zimo src/main.cpp)
target_compile_definitions(zimo PRIVATE ZIMO_SERVICE_ORIGIN="${ZIMO_SERVICE_ORIGIN}"
                                        ZIMO_DEVELOPER_EXTRAS=0)
# Two test runs on one machine need two ports: the end-to-end tests and the test build both
# take ZIMO_E2E_PORT from the environment (scripts/test.d/30-e2e.sh picks a free one); this is
# the test build's port when none is given.
set(ZIMO_E2E_PORT 18473 CACHE STRING "Loopback port of the fake service the test build talks to")
add_executable(zimo-e2e src/main.cpp)
target_compile_definitions(zimo-e2e PRIVATE ZIMO_SERVICE_ORIGIN="http://127.0.0.1:${ZIMO_E2E_PORT}"
                                            ZIMO_DEVELOPER_EXTRAS=1)
# The test-only commands are compiled into the test build alone.
file(GLOB ZIMO_E2E_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/e2e/*.cpp)
target_sources(zimo-e2e PRIVATE ${ZIMO_E2E_SOURCES})
foreach(exe zimo zimo-e2e)
  target_link_libraries(${exe} PRIVATE zimo_shell zimo_warnings zimo_hardening)
endforeach()

# Tests of the Linux implementations, one executable per file; those that need a display skip
# without one and run again under Xvfb in scripts/test.d.
if(ZIMO_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB ZIMO_SHELL_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/shell/*_test.cpp)
  foreach(src IN LISTS ZIMO_SHELL_TESTS)
    get_filename_component(name ${src} NAME_WE)
    add_executable(shell_${name} ${src})
    target_link_libraries(shell_${name} PRIVATE zimo_shell GTest::gtest_main zimo_warnings)
    gtest_discover_tests(shell_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit TIMEOUT 60)
  endforeach()
  # The window test reads the X server's own record of the input shape.
  target_link_libraries(shell_gtk_shell_test PRIVATE X11 Xext)
endif()
