# Fails when a text the tools mark for translation has no translation in a
# catalogue of po/, or when a catalogue does not compile cleanly: every
# message, --help and page text speaks the catalogue's language in full.
#
#   cmake -DROOT=<project> -DOUT=<scratch folder> -P tests/CheckCatalogue.cmake
#
# The marks are tools/Translation.h's: Tr, Say and N_, and the page's Page
# and ColumnHeader, which take an English text to translate.
file(GLOB sources ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h)
file(GLOB catalogues ${ROOT}/po/*.po)
if(NOT catalogues)
  message(FATAL_ERROR "no catalogue in ${ROOT}/po")
endif()
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND xgettext --language=C++ --from-code=UTF-8 --keyword=Tr --keyword=Say --keyword=N_ --keyword=Page
          --keyword=ColumnHeader --add-comments=TRANSLATORS --package-name=faceid --no-location --sort-output
          -o ${OUT}/faceid.pot ${sources}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "xgettext failed")
endif()
foreach(po IN LISTS catalogues)
  execute_process(COMMAND msgcmp ${po} ${OUT}/faceid.pot RESULT_VARIABLE failed ERROR_VARIABLE missing)
  if(failed)
    message(FATAL_ERROR "${po} lacks translations:\n${missing}")
  endif()
  execute_process(COMMAND msgfmt --check --statistics -o /dev/null ${po} RESULT_VARIABLE failed
                  ERROR_VARIABLE said)
  if(failed OR said MATCHES "untranslated|fuzzy|warning")
    message(FATAL_ERROR "${po}: ${said}")
  endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
