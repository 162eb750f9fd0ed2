# kel_layer(NAME FOLDER [LIBS...]): the sources of FOLDER (its *_main.cpp
# apart) as the static library NAME, linking LIBS, the layers below it.
function(kel_layer name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KEL_LAYER_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY KEL_LAYERS ${name})
  set_property(GLOBAL APPEND PROPERTY KEL_LAYER_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY KEL_LAYER_LIBS_${name} ${ARGN})
endfunction()

# kel_layer_checks(): beside each layer a check program that links the whole
# library and nothing above it, so a call from the layer into a layer above
# it leaves an undefined symbol and fails the build; and the test that no
# include points up. Part of the tests.
function(kel_layer_checks)
  get_property(layers GLOBAL PROPERTY KEL_LAYERS)
  foreach(name ${layers})
    get_property(below GLOBAL PROPERTY KEL_LAYER_LIBS_${name})
    if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.24)
      set(whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
    else()
      set(whole -Wl,--whole-archive ${name} -Wl,--no-whole-archive)
    endif()
    add_executable(${name}_layer_check ${PROJECT_SOURCE_DIR}/cmake/layer_check.cpp)
    target_link_libraries(${name}_layer_check PRIVATE ${whole} ${below})
  endforeach()
  # Beside them, a test that no include points up a layer (the folders in
  # the order of the kel_layer calls, which is from the lowest up).
  get_property(folders GLOBAL PROPERTY KEL_LAYER_FOLDERS)
  string(REPLACE ";" "," folder_list "${folders}")
  add_test(NAME Layers.NoIncludePointsUp
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DLAYERS=${folder_list}
                   -P ${PROJECT_SOURCE_DIR}/cmake/include_check.cmake)
  set_tests_properties(Layers.NoIncludePointsUp PROPERTIES LABELS unit)
endfunction()
