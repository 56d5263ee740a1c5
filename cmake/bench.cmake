# Benchmarks measure and print; they never fail on time. One executable per bench/*_bench.cpp.
find_package(benchmark REQUIRED)
file(GLOB ZIMO_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
foreach(src IN LISTS ZIMO_BENCHES)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE zimo_app benchmark::benchmark zimo_warnings)
  if(TARGET zimo_test_support)
    target_link_libraries(${name} PRIVATE zimo_test_support)
  endif()
endforeach()
# The alert stream's soak run (a plain program: it runs for minutes and prints what it saw).
if(TARGET zimo_test_support)
  add_executable(alert_soak ${CMAKE_SOURCE_DIR}/bench/alert_soak.cpp)
  target_link_libraries(alert_soak PRIVATE zimo_app zimo_test_support zimo_warnings)
endif()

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
