# The test suite: one GoogleTest binary per layer, each linking only the
# layer it tests (and so the layers below), and one for the end-to-end
# tests that run the real programs. ctest labels: `unit` and `e2e`. The
# layer checks are built with them.
enable_testing()
find_package(GTest)
if(NOT GTest_FOUND)
  message(FATAL_ERROR "The tests need GoogleTest, which was not found. Install it (Debian: apt install "
                      "libgtest-dev), or configure with -DBUILD_TESTING=OFF to build the programs without the tests.")
endif()
include(GoogleTest)
kel_layer_checks()

set(KEL_TEST_ROOT ${PROJECT_SOURCE_DIR}/tests)

# The terminal model and the terminal layer's reset, shared by every binary.
add_library(kel_test_support STATIC
  ${KEL_TEST_ROOT}/support/terminal_model.cpp
  ${KEL_TEST_ROOT}/support/cp932_text.cpp
  ${KEL_TEST_ROOT}/support/terminal_state.cpp
  ${KEL_TEST_ROOT}/support/test_locale.cpp)
target_link_libraries(kel_test_support PUBLIC kel_terminal)

# kel_test_binary(NAME LABEL LIBRARY FOLDER [EXTRA_SOURCES...])
function(kel_test_binary name label library folder)
  file(GLOB sources CONFIGURE_DEPENDS ${KEL_TEST_ROOT}/${folder}/*.cpp)
  add_executable(${name} ${sources} ${ARGN})
  target_link_libraries(${name} PRIVATE ${library} kel_test_support GTest::gtest GTest::gtest_main util)
  target_compile_definitions(${name} PRIVATE
    KEL_BINARY="$<TARGET_FILE:kel>" KEL_SOLVE_BINARY="$<TARGET_FILE:kel-solve>"
    KEL_SCENARIO_FOLDER="${KEL_TEST_ROOT}/e2e/scenarios")
  # g++ 12 at -O2 and above warns falsely of overlapping copies in the
  # inlined std::string concatenations the tests build their files from
  # (GCC bug 105329); the programs themselves keep the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-restrict)
  endif()
  add_dependencies(${name} kel kel-solve)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${label})
endfunction()

set(PUZZLE_STATE ${KEL_TEST_ROOT}/support/puzzle_state.cpp)
set(LIBRARY_STATE ${PUZZLE_STATE} ${KEL_TEST_ROOT}/support/library_state.cpp)
set(GAME_STATE ${LIBRARY_STATE} ${KEL_TEST_ROOT}/support/game_state.cpp ${KEL_TEST_ROOT}/support/key_script.cpp)

kel_test_binary(kel_terminal_tests unit kel_terminal terminal ${KEL_TEST_ROOT}/support/terminal_model_test.cpp
  ${KEL_TEST_ROOT}/support/temp_folder_test.cpp)
kel_test_binary(kel_puzzle_tests unit kel_puzzle puzzle ${PUZZLE_STATE})
kel_test_binary(kel_library_tests unit kel_library library ${LIBRARY_STATE})
kel_test_binary(kel_solver_tests unit kel_solver solver ${LIBRARY_STATE})
kel_test_binary(kel_game_tests unit kel_game game ${GAME_STATE})
# The game built with a shared library of the tests' own, in /tmp, where
# the tests mount a file system of their own to hold it.
set(KEL_TEST_SHARED_DATA_FILE /tmp/kel-games/kel/KEL.DAT)
add_executable(kel-shared-test game/kel_main.cpp)
target_link_libraries(kel-shared-test PRIVATE kel_game)
target_compile_definitions(kel-shared-test PRIVATE KEL_SHARED_DATA_FILE="${KEL_TEST_SHARED_DATA_FILE}")

kel_test_binary(kel_e2e_tests e2e kel_terminal e2e)
add_dependencies(kel_e2e_tests kel-shared-test)
target_compile_definitions(kel_e2e_tests PRIVATE KEL_SHARED_BINARY="$<TARGET_FILE:kel-shared-test>"
                                                 KEL_TEST_SHARED_DATA_FILE="${KEL_TEST_SHARED_DATA_FILE}")
