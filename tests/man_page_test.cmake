# SPDX-License-Identifier: MIT
# Checks one man page, run as
#   cmake -DPAGE=<page> -DVERSION=<x.y.z> [-DGROFF=<groff> [-DUTF8=ON]]
#         [-DPROGRAM=<program>] -P man_page_test.cmake
# - With GROFF: groff formats the page with every warning on and prints
#   nothing, for its default device and for terminals of several widths;
#   with UTF8, the page is UTF-8 text (a translation), read through preconv
#   as man reads it.
# - The page's header names this version of the programs.
# - With PROGRAM: the options that the page's OPTIONS section lists are the
#   options that `PROGRAM --help` lists, as two sets.

file(READ ${PAGE} text)
get_filename_component(name ${PAGE} NAME)

if(GROFF)
  # As groff prints, and as man shows it on a terminal of 60, 80 and 120
  # columns: a word too long for its line warns only at some widths.
  foreach(width default 60 80 120)
    set(device)
    if(NOT width STREQUAL "default")
      set(device -Tutf8 -rLL=${width}n -rLT=${width}n)
    endif()
    set(input)
    if(UTF8)
      set(input -k)
    endif()
    execute_process(COMMAND ${GROFF} ${input} -man -ww -z ${device} ${PAGE}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR NOT out STREQUAL "")
      message(FATAL_ERROR "groff -man -ww -z ${device} ${name} "
                          "(status ${status}):\n${out}")
    endif()
  endforeach()
endif()

string(REGEX MATCH "\n\\.TH [^\n]*" header "\n${text}")
if(NOT header MATCHES "\"acesso-direto ${VERSION}\"")
  message(FATAL_ERROR "${name}: the header does not name version ${VERSION}:"
                      "${header}")
endif()

if(NOT PROGRAM)
  return()
endif()

# The page's options: every -x and --name on the tag lines (the line after
# each .TP) of the OPTIONS section, its roff \- read as -.
string(REPLACE ";" "\\;" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(page_options)
set(in_options FALSE)
set(tag_next FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\.SH")
    set(in_options FALSE)
    if(line MATCHES "^\\.SH +\"?OPTIONS\"?$")
      set(in_options TRUE)
    endif()
  elseif(in_options AND line MATCHES "^\\.TP")
    set(tag_next TRUE)
  elseif(tag_next)
    set(tag_next FALSE)
    string(REPLACE "\\-" "-" line "${line}")
    string(REGEX MATCHALL "(^|[ \"])--?[a-z][a-z-]*" found "${line}")
    foreach(option IN LISTS found)
      string(REGEX REPLACE "^[ \"]" "" option "${option}")
      list(APPEND page_options ${option})
    endforeach()
  endif()
endforeach()

# The help's options: the option column of each line of its "Options:"
# block that starts with two spaces and a '-' (the description follows two
# spaces or more). A Windows program ends its lines in CR LF.
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status
                OUTPUT_VARIABLE help)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ended with status ${status}")
endif()
string(REPLACE "\r" "" help "${help}")
string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" help_lines "${help}")
set(help_options)
set(in_options FALSE)
foreach(line IN LISTS help_lines)
  if(line STREQUAL "Options:")
    set(in_options TRUE)
  elseif(line STREQUAL "")
    set(in_options FALSE)
  elseif(in_options AND line MATCHES "^  -")
    string(REGEX REPLACE "^  ([^ ]+( [^ ]+)*)  .*" "\\1" column "${line}")
    string(REGEX MATCHALL "(^| )--?[a-z][a-z-]*" found "${column}")
    foreach(option IN LISTS found)
      string(STRIP "${option}" option)
      list(APPEND help_options ${option})
    endforeach()
  endif()
endforeach()

if(NOT page_options)
  message(FATAL_ERROR "${name}: no option found in its OPTIONS section")
endif()
if(NOT help_options)
  message(FATAL_ERROR "${PROGRAM} --help: no option found under Options:")
endif()
list(REMOVE_DUPLICATES page_options)
list(REMOVE_DUPLICATES help_options)
set(only_page ${page_options})
list(REMOVE_ITEM only_page ${help_options})
set(only_help ${help_options})
list(REMOVE_ITEM only_help ${page_options})
if(only_page OR only_help)
  message(FATAL_ERROR "${name} and --help list different options:\n"
                      "  only in ${name}: ${only_page}\n"
                      "  only in --help: ${only_help}")
endif()
list(SORT page_options)
message(STATUS "${name}: options ${page_options}")
