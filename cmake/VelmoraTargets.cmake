# Sources below a sub-folder with a CMakeLists.txt of its own belong to that
# folder's library, not to the one of the folder above it.
function(_velmora_drop_sub_libraries var)
  set(kept)
  foreach(source ${${var}})
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${source})
    get_filename_component(folder ${relative} DIRECTORY)
    set(owned FALSE)
    while(folder AND NOT owned)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
        set(owned TRUE)
      endif()
      get_filename_component(folder ${folder} DIRECTORY)
    endwhile()
    if(NOT owned)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# velmora_library(NAME [EXCLUDE regexes...] [DEPENDS targets...])
#   A static library of every .cpp below the calling folder, except those in
#   a ui/ folder (window code lives in its own library, so logic tests run
#   without a display), those of a sub-folder that builds a library of its
#   own, and those matching an EXCLUDE pattern.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/ui/")
  _velmora_drop_sub_libraries(sources)
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  _velmora_add(${name} "${sources}" "${ARG_DEPENDS}")
endfunction()

# velmora_ui_library(NAME [EXCLUDE regexes...] [DEPENDS targets...])
#   A static library of the .cpp files in the calling folder's ui/ folder,
#   but those of a sub-folder with a library of its own and those matching
#   an EXCLUDE pattern, linked with wxWidgets.
function(velmora_ui_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
  _velmora_drop_sub_libraries(sources)
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  _velmora_add(${name} "${sources}" "${ARG_DEPENDS};velmora_wx")
  if(VELMORA_PCH)
    target_precompile_headers(${name} PRIVATE ${VELMORA_WX_PCH})
  endif()
endfunction()

# Precompiled headers: the heavy headers that most files of a kind include.
# A file still includes what it uses: the gcc trees build without them, so a
# missing include shows there.
set(VELMORA_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <filesystem> <functional> <map> <memory> <string> <vector>)
set(VELMORA_WX_PCH <wx/wx.h>)

# A library without sources is a mistake in the tree, not a layer to come.
function(_velmora_add name sources depends)
  if(NOT sources)
    message(FATAL_ERROR "${name}: no sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${depends})
endfunction()

# velmora_unoptimised(TARGET)
#   The test code itself runs once per test, so optimising it is not worth its
#   price: gcc takes twice as long over a test file at -O2. The code under test
#   keeps the tree's own optimisation.
function(velmora_unoptimised target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
endfunction()

# velmora_test(NAME [DEPENDS targets...] [LABELS labels...])
#   A GoogleTest executable of every .cpp directly in the calling folder.
#   Tests labelled "gui" need a display; scripts/test runs the suite under Xvfb.
#   EXCLUDE drops the sources whose names match any of the given regular expressions.
function(velmora_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LABELS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "${name}: no test sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  velmora_unoptimised(${name})
  if(VELMORA_PCH)
    # Every test file includes the test framework; window tests the toolkit too.
    set(pch ${VELMORA_TEST_PCH})
    if("gui" IN_LIST ARG_LABELS)
      list(APPEND pch ${VELMORA_WX_PCH})
    endif()
    target_precompile_headers(${name} PRIVATE ${pch})
  endif()
  # One variable per property: a list inside ENVIRONMENT loses all but its
  # first entry on its way through gtest_discover_tests.
  set(props ENVIRONMENT "VELMORA_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
            ENVIRONMENT_MODIFICATION "VELMORA_TEST_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# velmora_warnings_as_errors(DIR)
#   -Werror for every target below DIR built from our own sources. Sources the
#   build generates (below the build tree) keep their warnings as warnings, and
#   other projects' headers, included as system headers, give none.
function(velmora_warnings_as_errors dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(own OFF)
    set(generated "")
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE in_build_tree)
      if(in_build_tree)
        list(APPEND generated ${source})
      else()
        set(own ON)
      endif()
    endforeach()
    if(own)
      target_compile_options(${target} PRIVATE -Werror)
      if(generated)
        set_property(SOURCE ${generated} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Wno-error)
      endif()
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    velmora_warnings_as_errors(${folder})
  endforeach()
endfunction()
