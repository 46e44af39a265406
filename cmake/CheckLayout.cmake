# Fails when a folder includes a header it must not know of (the layout's
# arrows point one way), when a folder of sources has no rule here, or when
# a folder holds more source files than one can take in at a glance.
#
#   cmake -DROOT=<project> -P cmake/CheckLayout.cmake
#
# Each rule names a folder (or one file, which then follows its own rule
# instead of its folder's) and what its files may include from the project;
# system and library headers (<...>) are free. An entry "dir/" allows the
# headers directly in dir, "dir/**" those anywhere below it, anything else
# names one header.
cmake_policy(SET CMP0057 NEW)
set(rules
  # The readers stand alone: the fuzzers and the seed maker link them without the rest.
  "pictures:pictures/"
  # Metafiles play their records on the readers' byte reader and DIB reader.
  "metafile:metafile/,pictures/"
  # The engine reads pictures only through the pixel read of a canvas.
  "engine:engine/,pictures/Canvas.h"
  # Texts and files know nothing of components.
  "runtime/text:runtime/text/,pictures/"
  # The component stand-ins build on the readers, never on the window or Qt;
  # a metafile is a picture they open, nothing more.
  "runtime/components:runtime/**,pictures/,metafile/MetafileReader.h"
  # The window's logic: testable without a display, so no Qt face.
  "app:app/,engine/,runtime/**,pictures/"
  # The entry point starts the Qt face.
  "app/main.cpp:app/,qt/,runtime/**"
  # The Qt face draws pictures through the one entry of its picture drawing,
  # off the window's thread.
  "qt:qt/,qt/pictures/PictureDrawing.h,qt/drawing/,qt/accessibility/,app/,runtime/**,pictures/"
  # The views' background drawing hands the same entry its pictures.
  "qt/drawing:qt/drawing/,qt/pictures/PictureDrawing.h,pictures/"
  # Drawing pictures with Qt needs the pictures and no window.
  "qt/pictures:qt/pictures/,metafile/,pictures/"
  # What a screen reader is told beyond Qt's own needs Qt's widgets only.
  "qt/accessibility:qt/accessibility/"
  # The tools run the window's logic without a window, and no toolkit.
  "tools:tools/,app/,engine/,runtime/**,pictures/"
  # faceid-inspect-draw draws pictures as the picture box does.
  "tools/draw:tools/,tools/draw/,pictures/,qt/pictures/PictureDrawing.h"
  # Tests, benchmarks and fuzzers reach into every layer.
  "tests:**"
  "tests/pictures:**"
  "tests/metafile:**"
  "tests/qt:**"
  "tests/runtime:**"
  "bench:**"
  "fuzz:**"
  "samples/generator:"
  # The Windows program that records the Wine metafiles: built with
  # mingw-w64 by its script, not by this build, on the Windows API alone.
  "tests/data/metafile-wine/src:")

# A folder holds at most this many source files.
set(max_files 30)

set(faults "")
set(folders "")
set(files_with_rules "")
foreach(rule IN LISTS rules)
  string(FIND "${rule}" ":" colon)
  string(SUBSTRING "${rule}" 0 ${colon} name)
  if(name MATCHES "\\.(h|cpp|inc)$")
    list(APPEND files_with_rules "${name}")
  else()
    list(APPEND folders "${name}")
  endif()
endforeach()

# Whether `header` is one of `allowed`.
function(allowed_header header allowed out)
  set(ok FALSE)
  foreach(entry IN LISTS allowed)
    if(entry STREQUAL "**")
      set(ok TRUE)
    elseif(entry MATCHES "^(.*/)\\*\\*$")
      string(FIND "${header}" "${CMAKE_MATCH_1}" at)
      if(at EQUAL 0)
        set(ok TRUE)
      endif()
    elseif(entry MATCHES "/$")
      get_filename_component(dir "${header}" DIRECTORY)
      if("${dir}/" STREQUAL "${entry}")
        set(ok TRUE)
      endif()
    elseif(header STREQUAL entry)
      set(ok TRUE)
    endif()
  endforeach()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

foreach(rule IN LISTS rules)
  string(FIND "${rule}" ":" colon)
  string(SUBSTRING "${rule}" 0 ${colon} name)
  math(EXPR after "${colon} + 1")
  string(SUBSTRING "${rule}" ${after} -1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  if(name IN_LIST files_with_rules)
    set(files "${name}")
  else()
    file(GLOB files RELATIVE "${ROOT}" "${ROOT}/${name}/*.h" "${ROOT}/${name}/*.cpp" "${ROOT}/${name}/*.inc")
    list(LENGTH files count)
    if(count GREATER max_files)
      string(APPEND faults "  ${name}/ holds ${count} source files; a folder holds at most ${max_files}\n")
    endif()
    list(REMOVE_ITEM files ${files_with_rules})
  endif()
  foreach(file IN LISTS files)
    file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      allowed_header("${header}" "${allowed}" ok)
      if(NOT ok)
        list(JOIN allowed ", " may)
        string(APPEND faults "  ${file} includes \"${header}\"; it may include only: ${may}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Every folder of sources has its rule.
file(GLOB_RECURSE all RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp" "${ROOT}/*.inc")
foreach(file IN LISTS all)
  if(file MATCHES "^(build|\\.[^/]*)/")
    continue()
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  if(NOT dir IN_LIST folders)
    string(APPEND faults "  ${file}: its folder ${dir}/ has no rule here\n")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "The layout is broken:\n${faults}")
endif()
