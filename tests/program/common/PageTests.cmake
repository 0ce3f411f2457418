# The page tests' program, as a test folder below tests/program builds it with
#   include("${CMAKE_SOURCE_DIR}/tests/program/common/PageTests.cmake")
#   vandrel_page_test(NAME <name> PORT <port> SOURCES <the folder's tests and fixture>)
# <name>_tests in a folder <name> of its own beside the page tests' companion library (built here
# as Vandrel_Fun.dll) and the real download engine, with the shared fixture of this folder, the
# pages' test globals and the toolkit tests' skin; the engine's test server runs on the port, its
# files in the build folder's www, for as long as the tests need it.
include_guard(GLOBAL)

function(vandrel_page_test)
  cmake_parse_arguments(P "" "NAME;PORT" "SOURCES" ${ARGN})
  set(common "${CMAKE_SOURCE_DIR}/tests/program/common")
  set(dir "${VANDREL_TEST_DIR}/${P_NAME}")
  set(www "${CMAKE_CURRENT_BINARY_DIR}/www")
  string(REPLACE "/" "\\" www_windows "Z:${www}")

  add_library(${P_NAME}_fake_companion SHARED "${common}/FakeCompanion.cpp" "${common}/FakeCompanion.def")
  target_link_libraries(${P_NAME}_fake_companion PRIVATE vandrel_options)
  set_target_properties(${P_NAME}_fake_companion PROPERTIES OUTPUT_NAME Vandrel_Fun PREFIX "" RUNTIME_OUTPUT_DIRECTORY
    "${dir}")

  vandrel_test(NAME ${P_NAME}_tests GUI TIMEOUT 300
    SOURCES ${P_SOURCES} "${common}/PageFixture.cpp" "${common}/PageDownloads.cpp"
      "${CMAKE_SOURCE_DIR}/tests/program/pages/PagesTestGlobals.cpp" "${CMAKE_SOURCE_DIR}/tests/runtime/toolkit/TestSkin.cpp"
    LIBS vandrel_pages vandrel_controls vandrel_download ZLIB::ZLIB
    DEPENDS ${P_NAME}_fake_companion)
  set_target_properties(${P_NAME}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dir}")
  target_include_directories(${P_NAME}_tests PRIVATE "${CMAKE_SOURCE_DIR}/tests/runtime/toolkit" "${common}")
  # The engine beside the test, as the program has it; copied again whenever it changes.
  add_custom_command(OUTPUT "${dir}/xldl.dll"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:xldl> "${dir}"
    DEPENDS xldl
    VERBATIM)
  add_custom_target(${P_NAME}_tests_engine ALL DEPENDS "${dir}/xldl.dll")
  add_dependencies(${P_NAME}_tests ${P_NAME}_tests_engine)

  set(server_script "${CMAKE_SOURCE_DIR}/tests/runtime/xldl/server-fixture.sh")
  add_test(NAME ${P_NAME}_server_start
    COMMAND bash "${server_script}" start ${P_PORT} "${www}" "${CMAKE_CURRENT_BINARY_DIR}/server")
  add_test(NAME ${P_NAME}_server_stop COMMAND bash "${server_script}" stop "${CMAKE_CURRENT_BINARY_DIR}/server")
  set_tests_properties(${P_NAME}_server_start PROPERTIES FIXTURES_SETUP ${P_NAME}_server)
  set_tests_properties(${P_NAME}_server_stop PROPERTIES FIXTURES_CLEANUP ${P_NAME}_server)
  set_tests_properties(${P_NAME}_tests PROPERTIES FIXTURES_REQUIRED ${P_NAME}_server
    ENVIRONMENT "VANDREL_XLDL_WWW=${www_windows};VANDREL_XLDL_PORT=${P_PORT}")
endfunction()
