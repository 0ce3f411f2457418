# Shared build settings and helpers for every target of the project.

# Common flags: UNICODE, warnings at zero, fully static (libgcc, libstdc++ and winpthread),
# so that each module of the application folder stands alone.
add_library(vandrel_options INTERFACE)
target_compile_definitions(vandrel_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
  _WIN32_WINNT=0x0601 WINVER=0x0601)
target_compile_options(vandrel_options INTERFACE -municode -Wall -Wextra
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>
  # __FILE__ relative to the checkout, as the log lines show it.
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
target_link_options(vandrel_options INTERFACE -municode -static -static-libgcc -static-libstdc++)
target_include_directories(vandrel_options INTERFACE "${CMAKE_SOURCE_DIR}")

find_program(VANDREL_OBJCOPY NAMES ${TOOLCHAIN_PREFIX}-objcopy i686-w64-mingw32-objcopy)

# vandrel_module(name) puts a target's output into the application folder. The shipped module
# carries no symbols or debug sections (Wine maps them into memory, some 15 MB for Vandrel.exe); they are
# kept beside the build in build/debug/NAME.debug, linked from the module for debuggers.
# Where each library of the application folder loads: apart from each other and from the system's
# DLLs (Wine keeps its own between 0x62000000 and 0x7C000000). A library that cannot load at its
# address is relocated, and every page of it is then copied into private memory.
set(VANDREL_IMAGE_BASE_OrvLog 0x10000000)
set(VANDREL_IMAGE_BASE_xldl 0x10400000)
set(VANDREL_IMAGE_BASE_Vandrel_Fun 0x10800000)
set(VANDREL_IMAGE_BASE_wke 0x10C00000)

function(vandrel_module target)
  target_link_libraries(${target} PRIVATE vandrel_options)
  # Sections aligned to pages in the file as in memory: Wine then maps the module from the file
  # and reads in only the pages that are used, instead of reading all of it into private memory.
  target_link_options(${target} PRIVATE -Wl,--file-alignment,4096)
  if(DEFINED VANDREL_IMAGE_BASE_${target})
    target_link_options(${target} PRIVATE -Wl,--image-base,${VANDREL_IMAGE_BASE_${target}})
  endif()
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${VANDREL_APP_DIR}"
    LIBRARY_OUTPUT_DIRECTORY "${VANDREL_APP_DIR}"
    PREFIX "")
  if(VANDREL_OBJCOPY)
    set(debug_file "${CMAKE_BINARY_DIR}/debug/$<TARGET_FILE_NAME:${target}>.debug")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/debug"
      COMMAND ${VANDREL_OBJCOPY} --only-keep-debug "$<TARGET_FILE:${target}>" "${debug_file}"
      COMMAND ${VANDREL_OBJCOPY} --strip-all "--add-gnu-debuglink=${debug_file}" "$<TARGET_FILE:${target}>"
      VERBATIM)
  endif()
endfunction()

# vandrel_test(NAME name SOURCES ... [LIBS ...] [GUI] [TIMEOUT s] [ARGS ...])
# A GoogleTest (or plain) Windows test program run under Wine by CTest. GUI tests get the
# virtual display the test command starts; every test sees the application folder on its DLL path.
function(vandrel_test)
  cmake_parse_arguments(T "GUI;NOGTEST" "NAME;TIMEOUT" "SOURCES;LIBS;ARGS;DEPENDS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE vandrel_options ${T_LIBS})
  if(NOT T_NOGTEST)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gmock)
    # Tests run with a wide main of their own only when they define one.
    target_sources(${T_NAME} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/GTestMain.cpp")
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${VANDREL_TEST_DIR}")
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS} WORKING_DIRECTORY "${VANDREL_TEST_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(labels "")
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}")
endfunction()
