# SPDX-License-Identifier: MIT
# Holds a translated man page in step with the English one, run as
#   cmake -DPAGE=<translated page> -DENGLISH=<English page>
#         -P man_translation_test.cmake
# Both pages must have the same header but for its title words (section,
# date, version), the same number of each structural request (.SH, .SS,
# .TP, .PP, .RS, .nf), the same options on their tag lines (the line after
# each .TP), in order, and the same commands in their examples (the lines
# that begin with "$ "). A change of the English page that adds, removes or
# moves any of these fails here until the translation follows it.

function(page_outline file prefix)
  file(READ ${file} text)
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(header)
  set(counts)
  set(tags)
  set(commands)
  set(tag_next FALSE)
  foreach(request SH SS TP PP RS nf)
    set(count_${request} 0)
  endforeach()
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\.TH ")
      # The page's name, its section, date and source; the manual's title,
      # the last word, is in the page's language.
      string(REGEX MATCH "^\\.TH [^ ]+ [^ ]+ [^ ]+ \"[^\"]*\"" header "${line}")
    endif()
    foreach(request SH SS TP PP RS nf)
      if(line MATCHES "^\\.${request}( |$)")
        math(EXPR count_${request} "${count_${request}} + 1")
      endif()
    endforeach()
    if(tag_next)
      set(tag_next FALSE)
      string(REPLACE "\\-" "-" tag "${line}")
      string(REGEX MATCHALL "(^|[ \"])--?[a-z][a-z-]*" found "${tag}")
      string(REPLACE ";" " " found "${found}")
      list(APPEND tags "${found}")
    endif()
    if(line MATCHES "^\\.TP")
      set(tag_next TRUE)
    endif()
    if(line MATCHES "^\\$ ")
      list(APPEND commands "${line}")
    endif()
  endforeach()
  foreach(request SH SS TP PP RS nf)
    list(APPEND counts "${request}=${count_${request}}")
  endforeach()
  set(${prefix}_header "${header}" PARENT_SCOPE)
  set(${prefix}_counts "${counts}" PARENT_SCOPE)
  set(${prefix}_tags "${tags}" PARENT_SCOPE)
  set(${prefix}_commands "${commands}" PARENT_SCOPE)
endfunction()

page_outline(${PAGE} translated)
page_outline(${ENGLISH} english)
get_filename_component(name ${PAGE} NAME)
foreach(part header counts tags commands)
  if(NOT "${translated_${part}}" STREQUAL "${english_${part}}")
    message(FATAL_ERROR "${PAGE} is not in step with ${ENGLISH}: its ${part} "
                        "differ:\n  translated: ${translated_${part}}\n"
                        "  English:    ${english_${part}}")
  endif()
endforeach()
message(STATUS "${name}: in step with the English page (${english_counts})")
