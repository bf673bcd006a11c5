# Project-wide compiler settings and helpers.

add_compile_options(-Wall -Wextra)
if(QUILLORY_WERROR)
  add_compile_options(-Werror)
endif()
if(QUILLORY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
add_compile_definitions(QT_NO_FOREACH QT_DEPRECATED_WARNINGS)

# A runtime directory (the toolkit wants one, mode 0700) for the tests and
# for the tools the build runs.
set(QUILLORY_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${QUILLORY_TEST_RUNTIME_DIR})
file(CHMOD ${QUILLORY_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The environment of a test on a real X server (tests/support/xvfb.sh): Qt's
# X11 platform without OpenGL and with its generic theme, and the sanitizers'
# settings of every test.
set(QUILLORY_X11_TEST_ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_XCB_GL_INTEGRATION=none;QT_QPA_PLATFORMTHEME=generic;LANG=C.UTF-8;XDG_RUNTIME_DIR=${QUILLORY_TEST_RUNTIME_DIR};QUILLORY_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# The watchdog's environment for a test of TIMEOUT seconds (TestWatchdog.cpp):
# it fails a test still running a margin before CTest would kill it. QtTest's
# own limit per test function is moved out of its way.
function(quillory_test_deadline timeout out)
  math(EXPR margin "${timeout} / 10")
  if(margin LESS 20)
    set(margin 20)
  endif()
  math(EXPR deadline "${timeout} - ${margin}")
  math(EXPR function_ms "${timeout} * 1000")
  set(${out} "QUILLORY_TEST_DEADLINE=${deadline};QTEST_FUNCTION_TIMEOUT=${function_ms}" PARENT_SCOPE)
endfunction()

# quillory_add_test(NAME name SOURCES a.cpp ... LIBS lib ...)
# A QtTest executable registered with CTest, run headless.
function(quillory_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} quillory_test_watchdog Qt5::Test)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  quillory_test_deadline(${T_TIMEOUT} deadline)
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${deadline};QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;XDG_RUNTIME_DIR=${QUILLORY_TEST_RUNTIME_DIR};QUILLORY_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt.
function(quillory_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
