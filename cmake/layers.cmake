# kel_layer(NAME FOLDER [LIBS...]): the sources of FOLDER (its *_main.cpp
# apart) as the static library NAME, linking LIBS, the layers below it.
#
# Beside it a check executable links the whole library and nothing above
# it, so a call from this layer into a layer above it leaves an undefined
# symbol and fails the build.
function(kel_layer name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KEL_LAYER_SOURCES ${sources})

  add_executable(${name}_layer_check ${PROJECT_SOURCE_DIR}/cmake/layer_check.cpp)
  target_link_libraries(${name}_layer_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>" ${ARGN})
endfunction()
