# Settings and start-up drive tests.

# Account deletion: a server failure keeps the account, the next confirmation deletes it;
# the fresh start registers a new user (settings-delete.sh compares the ids).
add_test(NAME drive.settings_delete
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/with-sandbox.sh ${ZARN_BIN_DIR}/zarn-server ${CMAKE_CURRENT_BINARY_DIR}/settings_delete
          ${CMAKE_CURRENT_SOURCE_DIR}/settings-delete.sh ${ZARN_BIN_DIR}/zarn-assistant
          ${CMAKE_CURRENT_BINARY_DIR}/settings_delete ${CMAKE_CURRENT_SOURCE_DIR}/settings-delete.drive)
set_tests_properties(drive.settings_delete PROPERTIES
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;SANDBOX_ARGS=--fault udl*1=http500"
  TIMEOUT 300
  LABELS drive)

# Start-up with no server yet: the network pop-up; a server starts at that address and
# 重试 reaches the main chat.
zarn_add_scripted_drive_test(startup_late_sandbox late-sandbox.sh late-sandbox.drive 180)
