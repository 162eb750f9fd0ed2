# Benchmarks (Google Benchmark): every bench/*_bench.cpp in one target,
# built only on request and never run as a test.
find_package(benchmark REQUIRED)
file(GLOB KEL_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
add_executable(kel_benchmarks ${KEL_BENCH_SOURCES})
target_link_libraries(kel_benchmarks PRIVATE kel_game kel_solver benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(kel_benchmarks PRIVATE KEL_SOLVE_BINARY="$<TARGET_FILE:kel-solve>")
add_dependencies(kel_benchmarks kel kel-solve)

# The game built with a shared library in the build folder, for the start
# with the shared library beside the start with the folder's own KEL.DAT.
set(KEL_BENCH_SHARED_DATA_FILE ${PROJECT_BINARY_DIR}/bench-shared/KEL.DAT)
add_executable(kel-shared-bench game/kel_main.cpp)
target_link_libraries(kel-shared-bench PRIVATE kel_game)
target_compile_definitions(kel-shared-bench PRIVATE KEL_SHARED_DATA_FILE="${KEL_BENCH_SHARED_DATA_FILE}")
target_compile_definitions(kel_benchmarks PRIVATE KEL_SHARED_BENCH_BINARY="$<TARGET_FILE:kel-shared-bench>"
                                                  KEL_BENCH_SHARED_DATA_FILE="${KEL_BENCH_SHARED_DATA_FILE}")
add_dependencies(kel_benchmarks kel-shared-bench)
