# Helpers every folder uses: one static library per source folder, one test program per
# tests/ folder, one benchmark program per bench/<name>_bench.cpp.

# qw_add_library(<target> ALIAS Quirewell::<Name> [DEPS <targets>...])
# Takes every .cpp and .h in the calling folder. Headers are included from the project root
# ("pdf/reader/PDFObj.h").
function(qw_add_library target)
  cmake_parse_arguments(A "" "ALIAS" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(NOT srcs)
    return()  # an empty folder joins the build with its first source
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${srcs})
  if(A_ALIAS)
    add_library(${A_ALIAS} ALIAS ${target})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_DEPS})
endfunction()

# qw_add_tests(<target> [DEPS <targets>...])
# Takes every .cpp in the calling tests/ folder; each GoogleTest case is its own CTest test.
# OpenMP gets one thread: tests run side by side, and the recognizer's (and the tesseract
# referee's) OpenMP threads only spin against each other on a busy machine.
function(qw_add_tests target)
  cmake_parse_arguments(A "" "TIMEOUT" "DEPS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${A_DEPS} qw_test_support GTest::gtest GTest::gmock)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # The code under test keeps its optimisation; the tests' own code is compiled lightly, since
  # optimising test bodies took half of each build's time and saves nothing when they run.
  if(QW_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT ${A_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QW_PLANSETS_DIR=${QW_PLANSETS_DIR};OMP_THREAD_LIMIT=1")
endfunction()

# qw_add_benchmark(<name> [DEPS <targets>...]) builds bench/<name>_bench.cpp.
function(qw_add_benchmark name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  add_executable(${name}_bench ${CMAKE_CURRENT_SOURCE_DIR}/${name}_bench.cpp)
  target_link_libraries(${name}_bench PRIVATE ${A_DEPS} qw_test_support benchmark::benchmark)
  target_include_directories(${name}_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name}_bench PRIVATE
    QW_PLANSETS_DIR="${QW_PLANSETS_DIR}")
endfunction()

# qw_add_catalogue(<target> PREFIX <resource prefix> SOURCE_DIRS <folders>...
#                  TS_FILES <ts>... [PLURALS_TS_FILES <ts>...])
# A string catalogue made by lupdate from the .cpp and .h files of SOURCE_DIRS (relative to the
# project root), compiled and added to <target> as resources under PREFIX. PLURALS_TS_FILES get
# only the messages with a count (English needs nothing else). Refresh the .ts files with
#   cmake --build build --target update_translations
# (or <target>_lupdate for one catalogue); locations are left out so that edits elsewhere in a
# source file don't touch the catalogue. Each catalogue is recorded for the test that looks for
# missing translations.
function(qw_add_catalogue target)
  cmake_parse_arguments(A "" "PREFIX" "SOURCE_DIRS;TS_FILES;PLURALS_TS_FILES" ${ARGN})
  set(globs)
  foreach(dir IN LISTS A_SOURCE_DIRS)
    list(APPEND globs ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  list(SORT sources)
  set(options -locations none -no-obsolete)
  qt_add_lupdate(${target} TS_FILES ${A_TS_FILES} SOURCES ${sources}
    INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR} OPTIONS ${options})
  set(all_ts ${A_TS_FILES})
  if(A_PLURALS_TS_FILES)
    qt_add_lupdate(${target}_plurals TS_FILES ${A_PLURALS_TS_FILES} SOURCES ${sources}
      INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR} OPTIONS ${options} -pluralonly)
    list(APPEND all_ts ${A_PLURALS_TS_FILES})
  endif()
  qt_add_lrelease(${target} TS_FILES ${all_ts} QM_FILES_OUTPUT_VARIABLE qm)
  qt_add_resources(${target} ${target}_catalogue PREFIX ${A_PREFIX} BASE ${CMAKE_CURRENT_BINARY_DIR}
    FILES ${qm})

  list(JOIN sources "\n" lines)
  set(list_file ${CMAKE_BINARY_DIR}/catalogues/${target}.sources)
  file(WRITE ${list_file} "${lines}\n")
  foreach(ts IN LISTS A_TS_FILES)
    get_filename_component(ts ${ts} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY QW_CATALOGUES "${ts}|${list_file}|all")
  endforeach()
  foreach(ts IN LISTS A_PLURALS_TS_FILES)
    get_filename_component(ts ${ts} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY QW_CATALOGUES "${ts}|${list_file}|numerus")
  endforeach()
endfunction()
