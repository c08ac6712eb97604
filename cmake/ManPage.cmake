# Writes a manual page (roff, section 1) from a program's own --help texts, at build time:
#   cmake -DPROGRAM=path -DNAME=shell -DSUMMARY="..." -DVERSION=1.2.3 -DOUT=shell.1
#         [-DSUBCOMMANDS="run-module"] [-DLIST_COMMANDS=ON] -P ManPage.cmake
# The page's NAME line is SUMMARY, DESCRIPTION is `PROGRAM --help`, and each subcommand (given, or
# with LIST_COMMANDS the names in the "commands:" list of the main help) gets a section of its
# own from `PROGRAM SUB --help`. The texts are kept as they are printed (no refilling).

function(run_help out_var)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} --help OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${status}): ${error}")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff shows it literally: backslashes escaped, no line taken as a request.
function(as_roff out_var text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

run_help(main)
set(subcommands ${SUBCOMMANDS})
if(LIST_COMMANDS)
  string(REGEX MATCH "commands:\n(.*)\n\n" listed "${main}")
  string(REGEX MATCHALL "\n  ([a-z][a-z-]*)" names "\n${CMAKE_MATCH_1}")
  foreach(entry IN LISTS names)
    string(STRIP "${entry}" entry)
    list(APPEND subcommands "${entry}")
  endforeach()
endif()

string(TOUPPER "${NAME}" title)
as_roff(body "${main}")
set(page ".TH ${title} 1 \"\" \"${NAME} ${VERSION}\" \"User Commands\"\n.SH NAME\n${NAME} \\- ${SUMMARY}\n")
string(APPEND page ".SH DESCRIPTION\n.nf\n${body}\n.fi\n")
foreach(sub IN LISTS subcommands)
  run_help(text ${sub})
  as_roff(text "${text}")
  string(TOUPPER "${sub}" heading)
  string(APPEND page ".SH \"${heading}\"\n.nf\n${text}\n.fi\n")
endforeach()
string(APPEND page ".SH \"SEE ALSO\"\nThe guides in /usr/share/doc/client_shell (README.md, docs/operators.md, docs/settings.md).\n")
file(WRITE "${OUT}" "${page}")
