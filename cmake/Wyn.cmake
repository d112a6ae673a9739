# Build helpers shared by the whole tree.
include(CMakeParseArguments)
include(GoogleTest)

# The test programs' folder: the test executables, and the programs and plug-ins that only tests
# start or load. The program folder (WYN_BIN) holds only what the system ships.
set(WYN_TEST_BIN ${CMAKE_BINARY_DIR}/tests-bin)

# Writes a version script that gives every exported name of a library its own version
# node, so that two builds of one API loaded into one process each keep their callers.
function(_wyn_version_script target node)
  set(globals "")
  foreach(p IN LISTS ARGN)
    string(APPEND globals "    ${p};\n")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(WRITE ${file}.in "${node} {\n  global:\n${globals}  local:\n    *;\n};\n")
  configure_file(${file}.in ${file} COPYONLY)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${file}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()

# Shared objects must resolve every name at link time, except under clang's sanitizers,
# whose runtime only the programs carry.
function(_wyn_no_undefined target)
  if(NOT (WYN_FUZZ OR (WYN_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")))
    target_link_options(${target} PRIVATE "-Wl,--no-undefined")
  endif()
endfunction()

# wyn_shared_library(name NODE <version node> EXPORTS <patterns...> SOURCES <files...>
#                    [OUTPUT <file name>] [LIBS <libs...>])
# An ordinary shared library linked at build time (lib<name>.so unless OUTPUT names it).
function(wyn_shared_library name)
  cmake_parse_arguments(A "" "NODE;OUTPUT" "EXPORTS;SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  _wyn_version_script(${name} ${A_NODE} ${A_EXPORTS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  _wyn_no_undefined(${name})
  if(A_OUTPUT)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${A_OUTPUT})
  endif()
endfunction()

# wyn_plugin(name FILE <file name> NODE <node> EXPORTS <patterns...> SOURCES <files...>
#            [LIBS <libs...>])
# A plug-in the system loads by file name at run time ("drv_pasu.dll", "STANDARD.DLL").
function(wyn_plugin name)
  cmake_parse_arguments(A "" "NODE;FILE" "EXPORTS;SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  _wyn_version_script(${name} ${A_NODE} ${A_EXPORTS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  _wyn_no_undefined(${name})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${A_FILE})
endfunction()

# wyn_program(name SOURCES <files...> [LIBS <libs...>]): a program of the program folder.
function(wyn_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

# wyn_test_program(name SOURCES <files...> [LIBS <libs...>]): a program only tests start, built
# into the test programs' folder.
function(wyn_test_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${WYN_TEST_BIN}
    BUILD_RPATH "${WYN_BIN}")
endfunction()

# wyn_test_plugin(name FILE <file name> ...): a plug-in only tests load (as wyn_plugin), built
# into the test programs' folder.
function(wyn_test_plugin name)
  wyn_plugin(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${WYN_TEST_BIN})
endfunction()

# wyn_test(name SOURCES <files...> [LIBS <libs...>] [ENV <VAR=value...>] [TEST_PROGRAMS])
# A GoogleTest executable; each case becomes a CTest test run headless, in the program folder.
# TEST_PROGRAMS runs it in the test programs' folder instead, as its program folder, so that it
# starts and loads the test-only programs and plug-ins by their bare names.
function(wyn_test name)
  cmake_parse_arguments(A "TEST_PROGRAMS" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # The sanitizer build is several times slower: its bounds stretch, the test's own and those
  # it puts on child programs (cmake/slow/timeout). No result depends on a bound.
  if(WYN_SANITIZE)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 4")
  endif()
  set(dir ${WYN_BIN})
  if(A_TEST_PROGRAMS)
    set(dir ${WYN_TEST_BIN})
  endif()
  # Every test program ends at its exit what it started (tests/common/child_reaper.cpp).
  add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/common/runtime_folder_setup.cpp
                         ${CMAKE_SOURCE_DIR}/tests/common/child_reaper.cpp)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${WYN_TEST_BIN}
    BUILD_RPATH "${WYN_BIN}")
  # Listing a test program's cases is bounded generously: a sanitizer build's programs start
  # slowly, and more so on a busy machine (the default 5 s failed the whole run).
  # A program that runs cases another test program runs too (the same sources, another set of
  # loops or another library) names its cases after itself: CTest tells tests apart by name, and
  # one name for two tests lost one of them from the order the leftover checks run in.
  set(prefix "")
  get_property(seen GLOBAL PROPERTY WYN_TEST_SOURCES)
  foreach(src IN LISTS A_SOURCES)
    get_filename_component(src ${src} ABSOLUTE)
    if(src IN_LIST seen)
      set(prefix "${name}/")
    endif()
    set_property(GLOBAL APPEND PROPERTY WYN_TEST_SOURCES ${src})
    get_property(seen GLOBAL PROPERTY WYN_TEST_SOURCES)
  endforeach()
  gtest_discover_tests(${name}
    TEST_PREFIX "${prefix}"
    WORKING_DIRECTORY ${dir}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${A_TIMEOUT})
  # The environment is a list, which does not survive gtest_discover_tests' PROPERTIES (only
  # its first entry arrived): it is set on the discovered tests by an include file of its own.
  set(env WYN_HEADLESS=1 WYN_PROGRAM_DIR=${dir} WYN_RUNTIME_DIR=${CMAKE_BINARY_DIR}/run/${name} ${A_ENV})
  set(envmod "")
  if(WYN_SANITIZE)
    list(APPEND env LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp WYN_TIME_SCALE=4)
    set(envmod " ENVIRONMENT_MODIFICATION PATH=path_list_prepend:${CMAKE_SOURCE_DIR}/cmake/slow")
  endif()
  set(envfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  # Each case also requires the checks of what the tests leave (tests/tree/leftovers).
  file(WRITE ${envfile}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\"${envmod} FIXTURES_REQUIRED WynLeftovers)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${envfile})
endfunction()

# wyn_fuzz(name SOURCES <files...> [LIBS <libs...>] CORPUS <folder> [DEPENDS <targets...>])
# A file reader's fuzz target: a libFuzzer program when WYN_FUZZ is on (clang), run for
# WYN_FUZZ_SECONDS from its seed corpus as a test labelled fuzz; otherwise a program that
# replays the seed corpus through the same entry point as an ordinary test.
set(WYN_FUZZ_SECONDS 5 CACHE STRING "How long each fuzz target's test runs (WYN_FUZZ)")
function(wyn_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS;DEPENDS" ${ARGN})
  set(env WYN_HEADLESS=1 WYN_PROGRAM_DIR=${WYN_BIN} WYN_RUNTIME_DIR=${CMAKE_BINARY_DIR}/run/${name})
  if(WYN_SANITIZE OR WYN_FUZZ)
    list(APPEND env LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp)
  endif()
  if(WYN_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    # Every fuzz target of the tree is built, those in a folder left out of the build too.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL OFF)
    set_property(GLOBAL APPEND PROPERTY WYN_FUZZ_TARGETS ${name})
    # What the run finds new goes to a folder of the build (the first one named), never into
    # the seeds; an input that fails the target lands beside it (fuzz-found/<name>-crash-...),
    # not in the program folder the target runs in.
    set(found ${CMAKE_BINARY_DIR}/fuzz-found/${name})
    file(MAKE_DIRECTORY ${found})
    add_test(NAME ${name}.fuzz
             COMMAND ${name} -max_total_time=${WYN_FUZZ_SECONDS} -artifact_prefix=${found}-
                     ${found} ${A_CORPUS}
             WORKING_DIRECTORY ${WYN_BIN})
    set_tests_properties(${name}.fuzz PROPERTIES LABELS fuzz ENVIRONMENT "${env}")
  else()
    add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay.cpp)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    add_test(NAME ${name}.replay COMMAND ${name} ${A_CORPUS} WORKING_DIRECTORY ${WYN_BIN})
    set_tests_properties(${name}.replay PROPERTIES ENVIRONMENT "${env}")
  endif()
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${WYN_TEST_BIN}
    BUILD_RPATH "${WYN_BIN}")
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
endfunction()

# The targets defined in `dir` and the folders below it.
function(_wyn_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _wyn_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# wyn_program_folder_target(name DIRS <folders...>): a target that builds what the program
# folder holds, from the given folders of the tree: the programs, shared libraries and plug-ins
# and the sample data (with the tools that make it), without the fuzz targets, their seeds and
# the programs only tests start. A run needs no more; the tests and benchmarks build the rest.
function(wyn_program_folder_target name)
  cmake_parse_arguments(A "" "" "DIRS" ${ARGN})
  set(wanted "")
  foreach(dir IN LISTS A_DIRS)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      continue()
    endif()
    _wyn_targets_below(${CMAKE_SOURCE_DIR}/${dir} targets)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      get_target_property(source ${t} SOURCE_DIR)
      get_target_property(runtime ${t} RUNTIME_OUTPUT_DIRECTORY)
      get_target_property(library ${t} LIBRARY_OUTPUT_DIRECTORY)
      get_target_property(excluded ${t} EXCLUDE_FROM_ALL)
      if(excluded OR source MATCHES "/fuzz(/|$)" OR runtime STREQUAL WYN_TEST_BIN OR
         library STREQUAL WYN_TEST_BIN)
        continue()
      endif()
      string(FIND "${source}/" "${CMAKE_SOURCE_DIR}/data/" data_at)
      if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$" OR
         (type STREQUAL "UTILITY" AND data_at EQUAL 0))
        list(APPEND wanted ${t})
      endif()
    endforeach()
  endforeach()
  add_custom_target(${name})
  if(wanted)
    add_dependencies(${name} ${wanted})
  endif()
endfunction()

# The fuzz build (WYN_FUZZ) compiles with coverage and the sanitizers only the code that the
# fuzz targets run: their own sources and what they build in, the libraries they link (and
# those libraries' own), and the plug-ins they load. Everything else (the tools that make the
# sample data, the seed makers, code a target links but never runs) is built as in a plain
# build; it is slow to compile with them, and slower still to run (the sample data). A target
# with WYN_FUZZ_UNREACHED set (code no fuzz target runs, although it is linked in) is left
# plain with what only it builds in. Programs and libraries that carry any of the instrumented
# code link the sanitizers' runtime.
set(WYN_FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
set(WYN_FUZZ_LINK_FLAGS -fsanitize=address,undefined)

# The targets of the tree whose code `target` builds in or runs: the libraries it links, the
# object libraries among its sources and the plug-ins it depends on.
function(_wyn_code_of target out)
  set(found "")
  get_target_property(type ${target} TYPE)
  set(items "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(sources ${target} SOURCES)
    get_target_property(manual ${target} MANUALLY_ADDED_DEPENDENCIES)
    list(APPEND items ${links} ${sources})
    foreach(m IN LISTS manual)
      if(TARGET ${m})
        get_target_property(mtype ${m} TYPE)
        if(mtype MATCHES "^(MODULE_LIBRARY|SHARED_LIBRARY)$")
          list(APPEND items ${m})
        endif()
      endif()
    endforeach()
  endif()
  get_target_property(ilinks ${target} INTERFACE_LINK_LIBRARIES)
  list(APPEND items ${ilinks})
  foreach(item IN LISTS items)
    if(item MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$" OR item MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(item AND NOT item MATCHES "^(::@|\\$<)" AND TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      get_target_property(alias ${item} ALIASED_TARGET)
      if(alias)
        set(item ${alias})
      endif()
      if(NOT imported)
        list(APPEND found ${item})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# `roots` and every target whose code they build in or run, those marked WYN_FUZZ_UNREACHED
# (when `skip_unreached`) not followed.
function(_wyn_code_closure roots skip_unreached out)
  set(seen "")
  set(todo ${roots})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    if(skip_unreached)
      get_target_property(unreached ${t} WYN_FUZZ_UNREACHED)
      if(unreached)
        continue()
      endif()
    endif()
    list(APPEND seen ${t})
    _wyn_code_of(${t} more)
    list(APPEND todo ${more})
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(wyn_fuzz_instrument)
  get_property(roots GLOBAL PROPERTY WYN_FUZZ_TARGETS)
  _wyn_code_closure("${roots}" TRUE reached)
  set(instrumented "")
  foreach(t IN LISTS reached)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${t} PRIVATE ${WYN_FUZZ_COMPILE_FLAGS})
      list(APPEND instrumented ${t})
    endif()
  endforeach()
  _wyn_targets_below(${CMAKE_SOURCE_DIR} all)
  foreach(t IN LISTS all)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    _wyn_code_closure(${t} FALSE code)
    foreach(c IN LISTS code)
      if(c IN_LIST instrumented)
        target_link_options(${t} PRIVATE ${WYN_FUZZ_LINK_FLAGS})
        break()
      endif()
    endforeach()
  endforeach()
endfunction()
