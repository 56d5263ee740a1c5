# libFuzzer targets, one per fuzz/*_fuzz.cpp; needs clang (CMAKE_CXX_COMPILER=clang++).
# clang 16 to 18 implement what libstdc++'s <expected> needs but still announce the older
# concepts level, which hides std::expected from them; clang 14 cannot compile it at all.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
    message(FATAL_ERROR "the fuzz targets need clang 16 or later for std::expected (clang-16)")
  elseif(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
    target_compile_options(zimo_base PUBLIC -D__cpp_concepts=202002L -Wno-macro-redefined)
  endif()
endif()
# The core is instrumented as well, so the fuzzer is guided by coverage inside it.
foreach(layer zimo_base zimo_lock zimo_service zimo_app)
  target_compile_options(${layer} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
endforeach()
file(GLOB ZIMO_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(src IN LISTS ZIMO_FUZZERS)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE zimo_app)
endforeach()
