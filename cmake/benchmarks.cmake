# Benchmarks (Google Benchmark): every bench/*_bench.cpp in one target,
# built only on request and never run as a test.
find_package(benchmark REQUIRED)
file(GLOB KEL_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
add_executable(kel_benchmarks ${KEL_BENCH_SOURCES})
target_link_libraries(kel_benchmarks PRIVATE kel_game kel_solver benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(kel_benchmarks PRIVATE KEL_SOLVE_BINARY="$<TARGET_FILE:kel-solve>")
add_dependencies(kel_benchmarks kel kel-solve)
