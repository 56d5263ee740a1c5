# cmake -DINPUT=<dir of *.crt | bundle file> -DOUTPUT=<file.cpp> -P make_roots.cmake
if(IS_DIRECTORY "${INPUT}")
  file(GLOB files "${INPUT}/*.crt")
  list(SORT files)
else()
  set(files "${INPUT}")
endif()

set(pem "")
set(count 0)
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines)
  set(inside FALSE)
  # Keep only the certificate blocks: comments and text dumps in a bundle are not needed.
  foreach(line IN LISTS lines)
    if(line STREQUAL "-----BEGIN CERTIFICATE-----")
      set(inside TRUE)
      math(EXPR count "${count} + 1")
    endif()
    if(inside)
      string(APPEND pem "${line}\n")
    endif()
    if(line STREQUAL "-----END CERTIFICATE-----")
      set(inside FALSE)
    endif()
  endforeach()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "no certificates found in ${INPUT}")
endif()

file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${INPUT} (${count} certificates). Do not edit.
#include \"service/ca_roots.h\"

namespace zimo {
namespace {
constexpr char kRoots[] = R\"zimo_roots(${pem})zimo_roots\";
}  // namespace

std::string_view builtin_roots() {
  return {kRoots, sizeof(kRoots) - 1};
}

std::size_t builtin_root_count() {
  return ${count};
}

}  // namespace zimo
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
