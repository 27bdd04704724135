# zarn_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=value ...] [LABELS l] [NO_GTEST_MAIN])
# NO_GTEST_MAIN: the sources bring their own main() (e.g. one that makes a QGuiApplication).
# One GoogleTest executable; every TEST becomes its own CTest entry so ctest -j spreads them.
include(GoogleTest)
function(zarn_add_test name)
  cmake_parse_arguments(ZT "NO_GTEST_MAIN" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${ZT_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
  if(ZT_NO_GTEST_MAIN)
    target_link_libraries(${name} PRIVATE ${ZT_LIBS} GTest::gmock GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${ZT_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    ZARN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZARN_BIN_DIR="${ZARN_BIN_DIR}"
    ZARN_RESOURCE_DIR="${ZARN_RESOURCE_DIR}")
  set(env
    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "QT_QPA_PLATFORM=offscreen"
    "QT_QUICK_BACKEND=software"
    # Log files of tests that switch logging on stay in the build tree.
    "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/tests/state"
    ${ZT_ENV})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "${env}" LABELS "${ZT_LABELS}")
endfunction()
