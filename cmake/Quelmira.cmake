# Shared build helpers.
include(GoogleTest)

# quelmira_batch_sources(<target> <out-var> <files...>)
# With QUELMIRA_UNITY_BUILD the target's .cpp files are compiled in batches of
# QUELMIRA_UNITY_BATCH: each batch is a generated file that includes its sources by
# their path below the source root ("registers/Foo.cpp"), so the batch reads the same
# in every checkout and ccache shares its object between them (CMake's own unity
# files name absolute paths). <out-var> gets the batch files, the headers and the
# other files; the batched .cpp files stay in the target as header-only entries.
# A batch is one translation unit: names at file scope (anonymous namespaces, static
# functions, constants) must differ between the files of one folder, or the file
# that repeats one is compiled on its own: APART in the folder's CMakeLists.txt, or
# the source property SKIP_UNITY_BUILD_INCLUSION.
function(quelmira_batch_sources target out)
  set(files ${ARGN})
  if(NOT QUELMIRA_UNITY_BUILD)
    set(${out} ${files} PARENT_SCOPE)
    return()
  endif()
  set(batched)
  set(kept)
  foreach(file IN LISTS files)
    get_filename_component(abs ${file} ABSOLUTE)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${abs} NORMALIZE below_root)
    get_source_file_property(apart ${abs} SKIP_UNITY_BUILD_INCLUSION)
    if(abs MATCHES "\\.cpp$" AND below_root AND NOT apart)
      list(APPEND batched ${abs})
    else()
      list(APPEND kept ${file})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    set(${out} ${files} PARENT_SCOPE)
    return()
  endif()
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  set(index 0)
  set(content "")
  set(in_batch 0)
  foreach(abs IN LISTS batched)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL QUELMIRA_UNITY_BATCH)
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
      list(APPEND kept ${batch})
      math(EXPR index "${index} + 1")
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    set(batch ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${index}.cpp)
    file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
    list(APPEND kept ${batch})
  endif()
  set(${out} ${kept} ${batched} PARENT_SCOPE)
endfunction()

# quelmira_library(<target> SOURCES <files...> [DEPS <targets...>])
# A static library for one folder; its folder's parent is the include root so
# that code includes "platform/core/IniFile.h", "app/Globals.h" and so on.
function(quelmira_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  quelmira_batch_sources(${target} sources ${ARG_SOURCES})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# quelmira_test(<target> SOURCES <files...> [DEPS <targets...>])
# A GoogleTest program run offscreen; every test case becomes one ctest test.
function(quelmira_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  quelmira_batch_sources(${target} sources ${ARG_SOURCES})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE quelmira_test_support ${ARG_DEPS})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUELMIRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               TIMEOUT 300)
endfunction()

# quelmira_desktop_test(<target> SOURCES <files...> [DEPS <targets...>])
# A GoogleTest program of the desktop group (tests/desktop): it starts an X
# server and a window manager of its own and runs its windows there (xcb, never
# offscreen, whatever the calling shell exports); its tests carry the label
# "desktop". Its main is the group's (quelmira_desktop_support).
function(quelmira_desktop_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  quelmira_batch_sources(${target} sources ${ARG_SOURCES})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE quelmira_desktop_support quelmira_test_support ${ARG_DEPS})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    # one value only: the discovered tests' properties do not keep a list's items together
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb"
               LABELS desktop
               TIMEOUT 300)
endfunction()

# quelmira_benchmark(<target> SOURCES <files...> [DEPS <targets...>])
# Google Benchmark programs; built with the rest, never run by ctest.
function(quelmira_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  quelmira_batch_sources(${target} sources ${ARG_SOURCES})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE benchmark::benchmark ${ARG_DEPS})
endfunction()

# quelmira_keep_apart(<files...>)
# The folder's files that are compiled on their own, outside the batches.
function(quelmira_keep_apart)
  if(ARGN)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# quelmira_folder_library(<target> [DEPS <targets...>] [APART <files...>])
# The folder's library from every .cpp/.h in it (not its sub-folders that are
# targets of their own). DEPS that are not targets yet are skipped, so folders
# built by different hands join in any order.
function(quelmira_folder_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;APART" ${ARGN})
  quelmira_keep_apart(${ARG_APART})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${ex}$")
  endforeach()
  quelmira_batch_sources(${target} sources ${sources})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(${target} PUBLIC $<TARGET_NAME_IF_EXISTS:${dep}>)
    if(dep MATCHES "::")
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

# quelmira_folder_tests(<target> [DEPS <targets...>] [APART <files...>])
# One test program from every *Test.cpp (and helper .cpp/.h) in the folder.
function(quelmira_folder_tests target)
  cmake_parse_arguments(ARG "" "" "DEPS;APART" ${ARGN})
  quelmira_keep_apart(${ARG_APART})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(deps)
  foreach(dep IN LISTS ARG_DEPS)
    list(APPEND deps $<TARGET_NAME_IF_EXISTS:${dep}>)
  endforeach()
  quelmira_test(${target} SOURCES ${sources} DEPS ${deps})
endfunction()
