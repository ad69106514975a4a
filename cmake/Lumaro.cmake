# One way to declare targets, so each folder's CMakeLists.txt stays a single call.
include(GenerateExportHeader)

set(LM_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
                -Wunused -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference
                -Wdouble-promotion -Wformat=2)
set(LM_DEFINES QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
               QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)

# lm_add_library(name STATIC|SHARED [EXPORT_ALL] SOURCES ... [LINKS ...] [RESOURCES ...])
# A shared library gets an export header <name>_export.h with the macro <NAME>_EXPORT. EXPORT_ALL makes
# every symbol visible: for a layer whose process-wide state (registries, test hooks, tables) must exist once
# when several shared libraries use it. A layer linked into two of the program's binaries is such a layer:
# STATIC is for what one binary alone links.
function(lm_add_library name kind)
  cmake_parse_arguments(ARG "EXPORT_ALL" "" "SOURCES;LINKS;RESOURCES" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES} ${ARG_RESOURCES})
  # One include rule: a path from the source root ("platform/db/Error.h"), or from the build root for the
  # generated export headers ("lm_dispatch/lm_dispatch_export.h").
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_compile_options(${name} PRIVATE ${LM_WARNINGS})
  target_compile_definitions(${name} PUBLIC ${LM_DEFINES})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  if(kind STREQUAL "SHARED")
    generate_export_header(${name})
  endif()
  if(ARG_EXPORT_ALL)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
  endif()
endfunction()

# lm_add_test_folders(folder ...): folders of test programs, fixtures and benchmarks, in a build with tests.
macro(lm_add_test_folders)
  if(LUMARO_TESTS)
    foreach(folder ${ARGN})
      add_subdirectory(${folder})
    endforeach()
  endif()
endmacro()

# lm_add_test(name [GUI] SOURCES ... LINKS ...): one GoogleTest executable per tests/ folder.
# GUI tests run inside one QApplication (offscreen).
function(lm_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LM_WARNINGS} -include ${PROJECT_SOURCE_DIR}/cmake/testing/QtPrinters.h)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} lm_guitestmain GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  # Each test program gets a home of its own: settings written by one never reach another, nor the user's.
  # No secret service runs under CTest: secrets go to the encrypted file of that home. CUPS clients
  # (QPrinter among them) look for a server on a socket of that home where none listens, never the machine's.
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}.home)
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUMARO_TIMER_SCALE=0;LUMARO_SECRET_STORE=file;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;CUPS_SERVER=${home}/cups.sock"
    TIMEOUT 600)
endfunction()
