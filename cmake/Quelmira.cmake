# Shared build helpers.
include(GoogleTest)

# quelmira_library(<target> SOURCES <files...> [DEPS <targets...>])
# A static library for one folder; its folder's parent is the include root so
# that code includes "platform/core/IniFile.h", "app/Globals.h" and so on.
function(quelmira_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# quelmira_test(<target> SOURCES <files...> [DEPS <targets...>])
# A GoogleTest program run offscreen; every test case becomes one ctest test.
function(quelmira_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE quelmira_test_support ${ARG_DEPS})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUELMIRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               TIMEOUT 300)
endfunction()

# quelmira_benchmark(<target> SOURCES <files...> [DEPS <targets...>])
# Google Benchmark programs; built with the rest, never run by ctest.
function(quelmira_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE benchmark::benchmark ${ARG_DEPS})
endfunction()
