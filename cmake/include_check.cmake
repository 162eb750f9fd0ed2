# Run by CTest as `cmake -DROOT=<source folder> -DLAYERS=<folders> -P
# include_check.cmake`, LAYERS from the lowest layer up: fails when a file
# of a layer, or of the layer's tests, includes a header of a layer above
# it. The link checks cannot see such an include when it takes only a
# constant, a type or an inline function.
cmake_minimum_required(VERSION 3.20)
set(found "")
string(REPLACE "," ";" LAYERS "${LAYERS}")
set(above ${LAYERS})
foreach(layer ${LAYERS})
  list(REMOVE_ITEM above ${layer})
  file(GLOB files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.inc
                  ${ROOT}/tests/${layer}/*.h ${ROOT}/tests/${layer}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^/\"]+)/.*$" "\\1" folder "${line}")
      if(folder IN_LIST above)
        file(RELATIVE_PATH shown ${ROOT} ${file})
        string(STRIP "${line}" line)
        string(APPEND found "  ${shown} (${layer}/): ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Includes that point up a layer:\n${found}")
endif()
message(STATUS "No include points up a layer (${LAYERS}).")
