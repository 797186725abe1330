# The source revision that contract documentation names, fixed at configure time. Each value
# comes from its environment variable ("UNSPECIFIED" means absent) or, when the variable is not
# set, from git in the source tree. The values reach the generated source as byte lists, so no
# text of theirs is ever read as code.

# Sets <out_present> (TRUE/FALSE) and <out_value> for one value; the git arguments follow.
function(tarvek_doc_git_value var source_dir out_present out_value)
  set(present TRUE)
  set(value "")
  if(DEFINED ENV{${var}})
    set(value "$ENV{${var}}")
    if(value STREQUAL "UNSPECIFIED")
      set(present FALSE)
    endif()
  else()
    set(answer "UNKNOWN")
    find_program(TARVEK_GIT_PROGRAM git)
    if(TARVEK_GIT_PROGRAM)
      execute_process(COMMAND "${TARVEK_GIT_PROGRAM}" ${ARGN}
                      WORKING_DIRECTORY "${source_dir}"
                      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_QUIET
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(rc EQUAL 0)
        set(answer "${out}")
      endif()
    endif()
    if(answer STREQUAL "UNKNOWN")
      message(WARNING "Contract autodoc: Not including git repository info because it cannot be "
                      "deduced. Either provide repository environment, or pass '${var}' "
                      "environmental variable.")
      set(present FALSE)
    else()
      set(value "${answer}")
    endif()
  endif()
  set(${out_present} ${present} PARENT_SCOPE)
  set(${out_value} "${value}" PARENT_SCOPE)
endfunction()

# "0x61, 0x62, " for "ab".
function(tarvek_doc_byte_list text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

# Writes the C++ source with the two values to <file> (rewritten only when it changes).
function(tarvek_doc_git_revision source_dir file)
  tarvek_doc_git_value(TARVEK_DOC_GIT_COMMIT_SHA "${source_dir}" sha_present sha
                       rev-parse HEAD)
  tarvek_doc_git_value(TARVEK_DOC_GIT_COMMIT_DATE "${source_dir}" date_present date
                       log HEAD -1 --format=%cd)
  set(code "// Generated at configure time by cmake/DocGitRevision.cmake.\n")
  string(APPEND code "#include <cstddef>\n\nnamespace tarvek::michelson::doc_build {\n")
  foreach(v IN ITEMS sha date)
    if(${v}_present)
      set(present true)
    else()
      set(present false)
    endif()
    tarvek_doc_byte_list("${${v}}" bytes)
    string(LENGTH "${${v}}" size)
    string(APPEND code "extern const bool ${v}Present = ${present};\n"
                       "extern const unsigned char ${v}Bytes[] = {${bytes}0};\n"
                       "extern const std::size_t ${v}Size = ${size};\n")
  endforeach()
  string(APPEND code "}  // namespace tarvek::michelson::doc_build\n")
  set(old "")
  if(EXISTS "${file}")
    file(READ "${file}" old)
  endif()
  if(NOT old STREQUAL code)
    file(WRITE "${file}" "${code}")
  endif()
endfunction()

# Script mode: cmake -DSOURCE_DIR=... -DOUT=... -P DocGitRevision.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tarvek_doc_git_revision("${SOURCE_DIR}" "${OUT}")
endif()
