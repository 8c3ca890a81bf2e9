# One static library per program folder, built from the folder's *.cpp files.
# Each folder's CMakeLists.txt calls kvz_add_module with the folders below it
# that it uses (and the Qt or system libraries it needs); docs/ARCHITECTURE.md
# gives the order, and the layers test checks the includes against it.
#
# kvz_add_module(dir [DEPENDS folder...] [LIBS target...] [EXCLUDE regex...])
function(kvz_add_module dir)
  cmake_parse_arguments(M "" "" "DEPENDS;LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.qrc)
  foreach(rx ${M_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  add_library(kvz_${dir} STATIC ${srcs})
  target_include_directories(kvz_${dir} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/bus/include)
  target_link_libraries(kvz_${dir} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Threads::Threads ${M_LIBS})
  foreach(d ${M_DEPENDS})
    target_link_libraries(kvz_${dir} PUBLIC kvz_${d})
  endforeach()
endfunction()

# kvz_add_test(name LABEL label SOURCES ... [LIBS ...])
# A GoogleTest program registered as one CTest test with the folder's label
# (and "threaded" in the folders of KVZ_THREADED_FOLDERS, tests/CMakeLists.txt);
# it runs between the two checks of the program folder (tests/CMakeLists.txt).
function(kvz_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_options(${name} PRIVATE ${KVZ_TEST_COMPILE_OPTIONS})
  # No test declares Qt objects of its own: nothing for moc.
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(labels ${T_LABEL})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(folder IN_LIST KVZ_THREADED_FOLDERS)
    list(APPEND labels threaded)
    add_dependencies(kvz_threaded_tests ${name})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen" FIXTURES_REQUIRED program_folder)
endfunction()

# kvz_test_needs_station(test): the test loads the real library and starts the
# real simulator with its DRIVER files from the program folder, so those are
# built first.
function(kvz_test_needs_station test)
  foreach(t KVZ485 VORirezov.uve kvz_sim_drivers)
    if(TARGET ${t})
      add_dependencies(${test} ${t})
    endif()
  endforeach()
endfunction()
