# Runs APP --headless --drive SCRIPT --data-dir WORK/data in WORK and checks that it exits
# with 0, that every line of EXPECT (regular expressions) is in its output, and that each
# screenshot it wrote is a real picture.
# With SANDBOX_URL in the environment (tests/drive/with-sandbox.sh) the app talks to it,
# trusting the CA file SANDBOX_CA names when set; SANDBOX_SETTINGS names a settings file.
file(REMOVE_RECURSE ${WORK}/data)
file(MAKE_DIRECTORY ${WORK})
set(server_args "")
if(DEFINED ENV{SANDBOX_URL})
  set(server_args --server $ENV{SANDBOX_URL})
endif()
# A private deployment's CA (tests/drive/with-cluster.sh).
if(DEFINED ENV{SANDBOX_CA})
  list(APPEND server_args --ca-file $ENV{SANDBOX_CA})
endif()
if(DEFINED ENV{SANDBOX_SETTINGS})
  list(APPEND server_args --settings $ENV{SANDBOX_SETTINGS})
endif()
execute_process(
  COMMAND ${APP} --headless --drive ${SCRIPT} --data-dir ${WORK}/data ${server_args}
  WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE rc
  TIMEOUT 100)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zarn-assistant exited with ${rc}\n${err}")
endif()
foreach(pattern IN LISTS EXPECT)
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "output lacks: ${pattern}")
  endif()
endforeach()
string(REGEX MATCHALL "ok screenshot [^ ]+" shots "${out}")
foreach(shot IN LISTS shots)
  string(REPLACE "ok screenshot " "" file "${shot}")
  if(NOT IS_ABSOLUTE ${file})
    set(file ${WORK}/${file})
  endif()
  file(SIZE ${file} size)
  file(READ ${file} head LIMIT 8 HEX)
  if(NOT head STREQUAL "89504e470d0a1a0a" OR size LESS 2000)
    message(FATAL_ERROR "${file} is not a picture of the window (${size} bytes)")
  endif()
endforeach()
