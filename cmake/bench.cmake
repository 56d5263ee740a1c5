# Benchmarks measure and print; they never fail on time. One executable per bench/*_bench.cpp.
find_package(benchmark REQUIRED)
file(GLOB ZIMO_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
foreach(src IN LISTS ZIMO_BENCHES)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE zimo_core benchmark::benchmark zimo_warnings)
  if(TARGET zimo_test_support)
    target_link_libraries(${name} PRIVATE zimo_test_support)
  endif()
endforeach()

# Benchmarks of the Linux shell, which need an X display. One executable per bench/shell/*_bench.cpp.
if(ZIMO_SHELL AND TARGET zimo_test_support)
  file(GLOB ZIMO_SHELL_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/shell/*_bench.cpp)
  foreach(src IN LISTS ZIMO_SHELL_BENCHES)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE zimo_shell zimo_test_support benchmark::benchmark
                                          zimo_warnings)
  endforeach()
endif()
