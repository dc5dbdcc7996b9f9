# SPDX-License-Identifier: MIT
# Checks the message catalogs, run by the target `check-catalog` (see
# po/CMakeLists.txt) and by CI:
# - the template holds exactly the messages that the sources mark, as
#   xgettext finds them now (after a change of a message: the target `pot`);
# - each language's catalog holds exactly the template's messages, every one
#   translated and none fuzzy (`msgfmt --statistics`; after `pot`, the target
#   `update-po` brings a catalog up to the template for its translator).

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} (status ${status}):\n${out}${err}")
  endif()
  set(run_output "${out}${err}" PARENT_SCOPE)
endfunction()

get_filename_component(MSGCMP ${MSGFMT} DIRECTORY)
set(MSGCMP ${MSGCMP}/msgcmp)
set(fresh ${WORK}/sources.pot)
execute_process(COMMAND ${XGETTEXT} ${OPTIONS} -o ${fresh} ${SOURCES}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed (status ${status})")
endif()
# The same set of messages both ways: the template is the sources'.
run(${MSGCMP} --use-untranslated ${fresh} ${POT})
run(${MSGCMP} --use-untranslated ${POT} ${fresh})

foreach(language IN LISTS LINGUAS)
  set(po ${PO_DIR}/${language}.po)
  run(${MSGFMT} --check --statistics -o ${WORK}/${language}.check.mo ${po})
  string(STRIP "${run_output}" statistics)
  message(STATUS "${language}: ${statistics}")
  if(statistics MATCHES "fuzzy|untranslated")
    message(FATAL_ERROR "${language}.po is not complete: ${statistics}")
  endif()
  # Every message of the template in the catalog, translated, and no other.
  run(${MSGCMP} ${po} ${POT})
  run(${MSGCMP} --use-untranslated ${POT} ${po})
endforeach()
message(STATUS "the catalogs are complete and the template is the sources'")
