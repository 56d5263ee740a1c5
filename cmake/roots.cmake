# The public root set the HTTPS client trusts, built into the binary: the Mozilla set shipped by
# Debian's ca-certificates, turned into a source file at build time. The operating system's own
# store is never read at run time.
set(ZIMO_ROOTS_DIR "/usr/share/ca-certificates/mozilla" CACHE PATH
    "Directory of the Mozilla root certificates (*.crt) built into the client")
set(ZIMO_ROOTS_BUNDLE "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH
    "Bundle used when ZIMO_ROOTS_DIR holds no certificates")

file(GLOB ZIMO_ROOT_FILES CONFIGURE_DEPENDS "${ZIMO_ROOTS_DIR}/*.crt")
if(ZIMO_ROOT_FILES)
  set(ZIMO_ROOTS_INPUT "${ZIMO_ROOTS_DIR}")
elseif(EXISTS "${ZIMO_ROOTS_BUNDLE}")
  set(ZIMO_ROOT_FILES "${ZIMO_ROOTS_BUNDLE}")
  set(ZIMO_ROOTS_INPUT "${ZIMO_ROOTS_BUNDLE}")
else()
  message(FATAL_ERROR "no root certificates: install ca-certificates")
endif()

set(ZIMO_ROOTS_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/generated/ca_roots.cpp")
add_custom_command(
  OUTPUT "${ZIMO_ROOTS_SOURCE}"
  COMMAND "${CMAKE_COMMAND}" "-DINPUT=${ZIMO_ROOTS_INPUT}" "-DOUTPUT=${ZIMO_ROOTS_SOURCE}"
          -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/make_roots.cmake"
  DEPENDS ${ZIMO_ROOT_FILES} "${CMAKE_CURRENT_SOURCE_DIR}/cmake/make_roots.cmake"
  COMMENT "Building the root certificate set into the client"
  VERBATIM)
target_sources(zimo_service PRIVATE "${ZIMO_ROOTS_SOURCE}")
# One long literal by design; ISO's minimum literal length is no concern for GCC or Clang.
set_source_files_properties("${ZIMO_ROOTS_SOURCE}" PROPERTIES COMPILE_OPTIONS "-Wno-overlength-strings")
