# libFuzzer targets: one executable per fuzz/*_fuzz.cpp, with the game's
# sources built again under the fuzzer's instrumentation and the address
# and undefined-behaviour sanitizers. Needs clang.
if(KEL_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KEL_FUZZERS needs clang (configure with CXX=clang++)")
  endif()
  set(KEL_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

  get_property(KEL_LAYER_SOURCES GLOBAL PROPERTY KEL_LAYER_SOURCES)
  add_library(kel_core_fuzz STATIC ${KEL_LAYER_SOURCES})
  target_include_directories(kel_core_fuzz PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(kel_core_fuzz PRIVATE ${KEL_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)

  file(GLOB KEL_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  foreach(fuzz_source ${KEL_FUZZ_SOURCES})
    get_filename_component(fuzz_name ${fuzz_source} NAME_WE)
    add_executable(${fuzz_name} ${fuzz_source})
    target_compile_options(${fuzz_name} PRIVATE ${KEL_FUZZ_FLAGS} -fsanitize=fuzzer)
    target_link_options(${fuzz_name} PRIVATE ${KEL_FUZZ_FLAGS} -fsanitize=fuzzer)
    target_link_libraries(${fuzz_name} PRIVATE kel_core_fuzz)
  endforeach()
endif()
