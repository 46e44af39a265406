# Run by CPack after it built the packages: mends the debug-symbols package
# (faceid-dbgsym, a .ddeb) as CMake 3.25 writes it, so that it too passes
# lintian. Its md5sums name the files by the build folder's absolute paths,
# and it has no documentation folder; Debian's own debug packages point that
# folder at the main package's, which they depend on in the same version.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  get_filename_component(name ${package} NAME)
  string(REGEX REPLACE "_.*$" "" debug_package ${name})
  string(REGEX REPLACE "-dbgsym$" "" main_package ${debug_package})
  set(root ${package}.tree)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${root} COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/*)
  list(SORT files)
  set(sums "")
  foreach(file IN LISTS files)
    file(MD5 ${root}/${file} sum)
    string(APPEND sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${root}/DEBIAN/md5sums "${sums}")

  file(MAKE_DIRECTORY ${root}/usr/share/doc)
  file(CREATE_LINK ${main_package} ${root}/usr/share/doc/${debug_package} SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${root} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${root})
endforeach()
