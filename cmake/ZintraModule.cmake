# One library per module, named zintra_<module>; its headers are included as
# "<module>/header.hpp" from src/. A module without sources is header only.
# Every module is recorded for the graph check (ZintraGraphCheck.cmake).
function(zintra_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(target zintra_${name})
  if(M_SOURCES)
    add_library(${target} STATIC ${M_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  else()
    if(M_PRIVATE_DEPS)
      message(FATAL_ERROR "${target}: a header-only module has no private dependencies")
    endif()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
  set(sources "")
  foreach(source ${M_SOURCES})
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${source})
  endforeach()
  set_target_properties(${target} PROPERTIES
    ZINTRA_FOLDER ${CMAKE_CURRENT_SOURCE_DIR}
    ZINTRA_SOURCES "${sources}"
    ZINTRA_DEPS "${M_DEPS};${M_PRIVATE_DEPS}")
  set_property(GLOBAL APPEND PROPERTY ZINTRA_MODULES ${target})
endfunction()

# One GoogleTest executable per test folder; every test is registered with CTest.
function(zintra_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(test_${name} ${T_SOURCES})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# Adds every immediate sub-folder of the current source folder that has a CMakeLists.txt,
# so that a new module only needs its own folder.
function(zintra_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
