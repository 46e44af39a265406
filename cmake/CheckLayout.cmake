# Fails when a folder includes a header it must not know of: the layout's
# arrows point one way. Each rule names a folder and what its files may
# include from the project; system and library headers (<...>) are free.
#
#   cmake -DROOT=<project> -P cmake/CheckLayout.cmake
set(rules
  # The readers stand alone: the fuzzers and the seed maker link them without the rest.
  "pictures:pictures/"
  # The engine reads pictures only through the pixel read of a canvas.
  "engine:engine/,pictures/Canvas.h"
  # The component stand-ins build on the readers, never on the window or Qt.
  "runtime:runtime/,pictures/"
  # The tools stand on the program's layers; of the Qt face, only its
  # drawing of pictures, which faceid-inspect --draw shares with the picture box.
  "tools:tools/,app/,engine/,pictures/,runtime/,qt/PictureDrawing.h")

set(faults "")
foreach(rule IN LISTS rules)
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.inc")
  foreach(file IN LISTS files)
    file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      set(ok FALSE)
      foreach(prefix IN LISTS allowed)
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        list(JOIN allowed ", " may)
        string(APPEND faults "  ${file} includes \"${header}\"; ${folder}/ may include only: ${may}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "An include points the wrong way:\n${faults}")
endif()
