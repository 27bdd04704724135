cmake_minimum_required(VERSION 3.25)
# Runs APP headless with ARGS in WORK and checks how it ends: the exit code RC, the lines
# OUT (regular expressions) on standard output and ERR on standard error, within LIMIT
# seconds (a run that hangs fails). In ARGS and in the drive script SCRIPT_IN, @WORK@
# stands for WORK; the script is written to WORK/script.drive (@SCRIPT@ in ARGS).
# DATA_FILE: WORK/data is made a regular file, a data folder nothing can be written in,
# and must be the same file afterwards.
# With SANDBOX_URL in the environment (tests/drive/with-sandbox.sh) the app talks to it.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(DATA_FILE)
  file(WRITE ${WORK}/data "not a folder\n")
endif()
if(SCRIPT_IN)
  file(READ ${SCRIPT_IN} script)
  string(REPLACE "@WORK@" "${WORK}" script "${script}")
  file(WRITE ${WORK}/script.drive "${script}")
endif()
set(args)
foreach(arg IN LISTS ARGS)
  string(REPLACE "@WORK@" "${WORK}" arg "${arg}")
  string(REPLACE "@SCRIPT@" "${WORK}/script.drive" arg "${arg}")
  list(APPEND args "${arg}")
endforeach()
if(DEFINED ENV{SANDBOX_URL})
  list(APPEND args --server $ENV{SANDBOX_URL})
endif()
execute_process(
  COMMAND ${APP} --headless ${args}
  WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE rc
  TIMEOUT ${LIMIT})
message("${out}")
message("--- standard error:\n${err}")
if(NOT rc STREQUAL "${RC}")
  message(FATAL_ERROR "zarn-assistant ended with \"${rc}\", not ${RC}")
endif()
foreach(pattern IN LISTS OUT)
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "standard output lacks: ${pattern}")
  endif()
endforeach()
foreach(pattern IN LISTS ERR)
  if(NOT err MATCHES "${pattern}")
    message(FATAL_ERROR "standard error lacks: ${pattern}")
  endif()
endforeach()
if(DATA_FILE)
  file(READ ${WORK}/data kept)
  if(IS_DIRECTORY ${WORK}/data OR NOT kept STREQUAL "not a folder\n")
    message(FATAL_ERROR "the data folder's file was changed")
  endif()
endif()
