# Hostile conditions: a data folder nothing can be written in, settings and options the app
# cannot use, drive scripts it cannot read, and an answer call that fails at the network
# (counted at the sandbox: it reaches the server once).

# zarn_add_hostile_test(NAME RC CODE [SANDBOX] [DATA_FILE] [LIMIT S] [SCRIPT FILE] [TEXT T] [PREPARE FILE]
#                       [ARGS ...] [OUT regex...] [ERR regex...] [KEEP path...] [MOVED path...]):
# tests/drive/RunHostile.cmake.
function(zarn_add_hostile_test name)
  cmake_parse_arguments(ZH "SANDBOX;DATA_FILE" "RC;LIMIT;SCRIPT;PREPARE;TEXT" "ARGS;OUT;ERR;KEEP;MOVED" ${ARGN})
  if(NOT ZH_LIMIT)
    set(ZH_LIMIT 30)
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(wrapper "")
  if(ZH_SANDBOX)
    set(wrapper ${CMAKE_CURRENT_SOURCE_DIR}/with-sandbox.sh ${ZARN_BIN_DIR}/zarn-server ${work}-sandbox)
  endif()
  set(script "")
  if(ZH_SCRIPT)
    set(script ${CMAKE_CURRENT_SOURCE_DIR}/${ZH_SCRIPT})
  endif()
  add_test(NAME drive.${name}
    COMMAND ${wrapper} ${CMAKE_COMMAND}
      -DAPP=${ZARN_BIN_DIR}/zarn-assistant -DWORK=${work} -DRC=${ZH_RC} -DLIMIT=${ZH_LIMIT}
      -DDATA_FILE=${ZH_DATA_FILE} -DSCRIPT_IN=${script} -DPREPARE=${ZH_PREPARE} "-DTEXT=${ZH_TEXT}"
      "-DARGS=${ZH_ARGS}" "-DOUT=${ZH_OUT}" "-DERR=${ZH_ERR}" "-DKEEP=${ZH_KEEP}" "-DMOVED=${ZH_MOVED}"
      -P ${CMAKE_CURRENT_SOURCE_DIR}/RunHostile.cmake)
  set_tests_properties(drive.${name} PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software"
    TIMEOUT 150
    LABELS drive)
endfunction()

# The data folder is a regular file: the tip names the folder, the run works in memory
# (agreement, sign-in, an answer) and the file is left as it was.
zarn_add_hostile_test(hostile_readonly_data SANDBOX DATA_FILE RC 0 LIMIT 120 SCRIPT hostile-readonly.drive
  ARGS --drive @SCRIPT@ --data-dir @WORK@/data
  OUT "ok expect-tip .无法写入数据目录 [^ ]*/data，本次运行的设置和记录不会保存."
      "ok expect-visible-text 计算结果：1 \\+ 1 = 2。" "ok quit")

# The store's file is something else: a folder or another program's database is named and
# left as it was (the run works in memory); a half-truncated store is moved aside, kept,
# the user is told and the history still readable in it is shown.
find_program(ZARN_SQLITE3 sqlite3 REQUIRED)
set(hostile_store ${CMAKE_CURRENT_BINARY_DIR}/hostile-store)
set(store_schema "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);")
file(WRITE ${hostile_store}/folder.cmake
  "file(MAKE_DIRECTORY \${WORK}/data/prefs.sqlite3)\nfile(WRITE \${WORK}/data/prefs.sqlite3/mine.txt \"mine\")\n")
file(WRITE ${hostile_store}/foreign.cmake
  "file(MAKE_DIRECTORY \${WORK}/data)\n"
  "execute_process(COMMAND ${ZARN_SQLITE3} \${WORK}/data/prefs.sqlite3 \"CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'mine');\" COMMAND_ERROR_IS_FATAL ANY)\n")
# History first, then enough other rows that the cut half holds only those.
file(WRITE ${hostile_store}/truncated.cmake
  "file(MAKE_DIRECTORY \${WORK}/data)\n"
  "execute_process(COMMAND ${ZARN_SQLITE3} \${WORK}/data/prefs.sqlite3 \"${store_schema} "
  "INSERT INTO prefs VALUES ('CHAT_DATA_KEY', 3, '[{\\\"question\\\":\\\"旧的问题还在吗\\\",\\\"answer\\\":\\\"旧的回答还在\\\"}]'); "
  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
  "INSERT INTO prefs SELECT 'filler' || i, 3, printf('%.1000c', 'x') FROM n;\" COMMAND_ERROR_IS_FATAL ANY)\n"
  "file(SIZE \${WORK}/data/prefs.sqlite3 size)\n"
  "math(EXPR half \"\${size} / 2\")\n"
  "execute_process(COMMAND truncate -s \${half} \${WORK}/data/prefs.sqlite3 COMMAND_ERROR_IS_FATAL ANY)\n")
zarn_add_hostile_test(hostile_store_folder SANDBOX RC 0 LIMIT 120 SCRIPT hostile-store.drive
  PREPARE ${hostile_store}/folder.cmake KEEP data/prefs.sqlite3 data/prefs.sqlite3/mine.txt
  TEXT 数据文件是一个文件夹：@WORK@/data/prefs.sqlite3
  ARGS --drive @SCRIPT@ --data-dir @WORK@/data
  OUT "ok expect-tip .数据文件是一个文件夹：[^ ]*/data/prefs\\.sqlite3，本次运行的设置和记录不会保存."
      "ok expect-visible-text 计算结果：1 \\+ 1 = 2。" "ok quit")
zarn_add_hostile_test(hostile_store_foreign SANDBOX RC 0 LIMIT 120 SCRIPT hostile-store.drive
  PREPARE ${hostile_store}/foreign.cmake KEEP data/prefs.sqlite3
  TEXT 数据文件不是本应用的数据库：@WORK@/data/prefs.sqlite3
  ARGS --drive @SCRIPT@ --data-dir @WORK@/data
  OUT "ok expect-tip .数据文件不是本应用的数据库：[^ ]*/data/prefs\\.sqlite3，本次运行的设置和记录不会保存."
      "ok expect-visible-text 计算结果：1 \\+ 1 = 2。" "ok quit")
zarn_add_hostile_test(hostile_store_truncated SANDBOX RC 0 LIMIT 120 SCRIPT hostile-store-truncated.drive
  PREPARE ${hostile_store}/truncated.cmake MOVED data/prefs.sqlite3
  ARGS --drive @SCRIPT@ --data-dir @WORK@/data
  OUT "ok expect-visible-text .本地数据已损坏，已另存为 [^ ]*/data/prefs\\.sqlite3\\.corrupt-."
      "ok expect-visible-text 旧的回答还在" "ok quit")

# Settings the ciphers cannot use, or no settings at all: the reason on standard error and
# exit 2 at once, with logging on or off.
set(hostile_settings ${CMAKE_CURRENT_BINARY_DIR}/hostile-settings)
file(WRITE ${hostile_settings}/one-entry.json "{\"scrambler\":{\"segments\":[[0,12]]}}\n")
file(WRITE ${hostile_settings}/short-des-key.json "{\"des_base64_key\":\"abc\"}\n")
file(WRITE ${hostile_settings}/aes-not-base64.json "{\"local_aes_key\":\"not*base64\"}\n")
file(WRITE ${hostile_settings}/not-json.json "settings\n")
string(REPEAT "[" 50000 open)
string(REPEAT "]" 50000 close)
file(WRITE ${hostile_settings}/nested-deep.json "{\"scrambler\":${open}${close}}\n")
foreach(case
    "one-entry|the scrambler segment table must have five entries"
    "short-des-key|\"des_base64_key\" and \"des_base64_iv\" must be texts of 8 bytes"
    "aes-not-base64|\"local_aes_key\" must be Base64 of a 16, 24 or 32 byte key"
    "not-json|settings file is not a JSON object"
    "nested-deep|settings file is not a JSON object"
    "missing|settings file not found")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 file)
  list(GET case 1 why)
  string(REGEX REPLACE "([][+.*()^$?\\\\])" "\\\\\\1" why "${why}")
  string(REPLACE "\"" "." why "${why}")  # a quote travels badly through the test's command
  foreach(log "" --log)
    zarn_add_hostile_test(hostile_settings_${file}${log} RC 2
      ARGS --drive ${CMAKE_CURRENT_SOURCE_DIR}/loading.drive --data-dir @WORK@/data ${log}
           --settings ${hostile_settings}/${file}.json
      ERR "zarn-assistant: settings: ${why}")
  endforeach()
endforeach()

# A --server that is no http or https address with a host and a usable port.
foreach(server "ftp://127.0.0.1/" "http://" "127.0.0.1:8080" "http://127.0.0.1:99999/" "http://[::1"
               "http://127.0.0.1:0/" "http://host:/")
  string(MAKE_C_IDENTIFIER "${server}" id)
  zarn_add_hostile_test(hostile_server_${id} RC 2
    ARGS --drive ${CMAKE_CURRENT_SOURCE_DIR}/loading.drive --data-dir @WORK@/data --server ${server}
    ERR "--server needs an http or https address with a host")
endforeach()

# A drive script that cannot run: the reason on standard error and exit 2 at once, before
# any step (a folder, a missing file, a malformed step, a wait longer than any run, nothing
# to run).
set(hostile_scripts ${CMAKE_CURRENT_BINARY_DIR}/hostile-scripts)
file(WRITE ${hostile_scripts}/wait-forever.drive "wait 1e308\nquit\n")
file(WRITE ${hostile_scripts}/timeout-forever.drive "expect-tip 再点一次退出 99999\n")
file(WRITE ${hostile_scripts}/no-steps.drive "# nothing but a comment\n\n")
foreach(case
    "folder|${hostile_scripts}|cannot read [^\n]*/hostile-scripts: it is a folder"
    "unreadable|${hostile_scripts}/no-such.drive|cannot read [^\n]*/no-such\\.drive"
    "unparsable|${CMAKE_CURRENT_SOURCE_DIR}/hostile-unparsable.drive|line 2: unknown step: launch UI/BASE_UI/LoadingView"
    "wait_forever|${hostile_scripts}/wait-forever.drive|line 1: SECONDS and TIMEOUT are at most 3600: wait 1e308"
    "timeout_forever|${hostile_scripts}/timeout-forever.drive|line 1: SECONDS and TIMEOUT are at most 3600: expect-tip 再点一次退出 99999"
    "no_steps|${hostile_scripts}/no-steps.drive|[^\n]*/no-steps\\.drive has no steps")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 script)
  list(GET case 2 why)
  zarn_add_hostile_test(hostile_script_${name} RC 2 LIMIT 20
    ARGS --drive ${script} --data-dir @WORK@/data
    ERR "^zarn-assistant: drive script: ${why}\n$")
endforeach()

# The answer call reaches the sandbox once: dropped (no resend by the network stack, which
# the sandbox logs apart) and answered after 70 seconds (past the 61-second watch).
zarn_add_chat_drive_test(hostile_answer_drop fault-answer.drive
  SANDBOX_ARGS --fault VEQ*1=drop
  LOG_COUNTS "request VEQ (fault drop)" 1 "request VEQ (fault drop: the dropped request again)" 0
             "request VEQ" 1)
zarn_add_chat_drive_test(hostile_answer_slow hostile-answer-slow.drive
  SANDBOX_ARGS --fault VEQ*1=slow:70
  LOG_COUNTS "request VEQ (fault slow:70)" 1 "request VEQ" 1)
set_tests_properties(drive.hostile_answer_slow PROPERTIES TIMEOUT 300)
