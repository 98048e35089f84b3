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

# quelmira_folder_library(<target> [DEPS <targets...>])
# The folder's library from every .cpp/.h in it (not its sub-folders that are
# targets of their own). DEPS that are not targets yet are skipped, so folders
# built by different hands join in any order.
function(quelmira_folder_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${ex}$")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(${target} PUBLIC $<TARGET_NAME_IF_EXISTS:${dep}>)
    if(dep MATCHES "::")
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

# quelmira_folder_tests(<target> [DEPS <targets...>])
# One test program from every *Test.cpp (and helper .cpp/.h) in the folder.
function(quelmira_folder_tests target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(deps)
  foreach(dep IN LISTS ARG_DEPS)
    list(APPEND deps $<TARGET_NAME_IF_EXISTS:${dep}>)
  endforeach()
  quelmira_test(${target} SOURCES ${sources} DEPS ${deps})
endfunction()
