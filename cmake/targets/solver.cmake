# kel-solve: the fewest moves for any arrangement, the census of all
# arrangements, and the records of a data file against them.
file(GLOB KEL_SOLVER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/solver/*.cpp)
list(REMOVE_ITEM KEL_SOLVER_SOURCES ${PROJECT_SOURCE_DIR}/solver/kel_solve_main.cpp)
add_library(kel_solver STATIC ${KEL_SOLVER_SOURCES})
find_package(Threads REQUIRED)
target_link_libraries(kel_solver PUBLIC kel_core Threads::Threads)
target_include_directories(kel_solver PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(kel-solve solver/kel_solve_main.cpp)
target_link_libraries(kel-solve PRIVATE kel_solver)
install(TARGETS kel-solve RUNTIME DESTINATION bin)
install(FILES solver/kel-solve.6 DESTINATION share/man/man6)

# The test binary and the benchmark target are made after this file is
# read, so they get the solver library at the end of the configuration.
function(kel_solver_link_late)
  if(TARGET kel_tests)
    target_link_libraries(kel_tests PRIVATE kel_solver)
  endif()
  if(NOT KEL_BENCHMARKS)
    return()
  endif()
  # A benchmark target that already holds bench/solver_bench.cpp gets the
  # library; without one the solver brings its own.
  set(found FALSE)
  get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    if(sources MATCHES "(^|;|/)solver_bench\\.cpp(;|$)")
      target_link_libraries(${target} PRIVATE kel_solver)
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    find_package(benchmark REQUIRED)
    add_executable(kel_solver_bench ${PROJECT_SOURCE_DIR}/bench/solver_bench.cpp)
    target_link_libraries(kel_solver_bench PRIVATE kel_solver benchmark::benchmark benchmark::benchmark_main)
  endif()
endfunction()
cmake_language(DEFER CALL kel_solver_link_late)
