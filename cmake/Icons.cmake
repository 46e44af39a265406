# The program's icon as PNGs of the sizes desktops look for, drawn from
# dist/faceid.svg at build time into ${FACEID_ICON_DIR}/hicolor/NxN/apps/.
# Included where the Qt face is built: the program carries the small sizes
# as a resource, and the package installs them all beside the SVG.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert draws the icon's PNG sizes: install librsvg2-bin (scripts/bootstrap does)")
endif()

set(FACEID_ICON_SIZES 16 32 48 128 256)
set(FACEID_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
# For the package's install rules, made in another folder.
set_property(GLOBAL PROPERTY FACEID_ICON_DIR ${FACEID_ICON_DIR})
set(FACEID_ICON_PNGS)
foreach(size IN LISTS FACEID_ICON_SIZES)
  set(folder ${FACEID_ICON_DIR}/hicolor/${size}x${size}/apps)
  add_custom_command(
    OUTPUT ${folder}/faceid.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${folder}/faceid.png ${PROJECT_SOURCE_DIR}/dist/faceid.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/faceid.svg
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND FACEID_ICON_PNGS ${folder}/faceid.png)
endforeach()
add_custom_target(faceid_icons ALL DEPENDS ${FACEID_ICON_PNGS})
