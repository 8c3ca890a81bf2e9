# One static library per program folder, built from the folder's *.cpp files
# (frame/main.cpp is the program entry and stays out). The folders call each
# other both ways (frame reports errors that platform raises and vice versa),
# so everything that links the program links the whole group with rescanning.
set(KVZ_MODULE_TARGETS "")

function(kvz_add_module dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/frame/main\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  # libcrypto: the password hashes of the users module.
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  add_library(kvz_${dir} STATIC ${srcs})
  target_include_directories(kvz_${dir} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/bus/include)
  target_link_libraries(kvz_${dir} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::Network
                        Qt6::PrintSupport Threads::Threads ${CMAKE_DL_LIBS} OpenSSL::Crypto)
  set(KVZ_MODULE_TARGETS ${KVZ_MODULE_TARGETS} kvz_${dir} PARENT_SCOPE)
endfunction()

macro(kvz_finish_modules)
  add_library(kvz_all INTERFACE)
  list(JOIN KVZ_MODULE_TARGETS "," _kvz_group)
  if(KVZ_MODULE_TARGETS)
    target_link_libraries(kvz_all INTERFACE "$<LINK_GROUP:RESCAN,${_kvz_group}>")
  endif()
  target_include_directories(kvz_all INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/bus/include)
  target_link_libraries(kvz_all INTERFACE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::Network
                        Qt6::PrintSupport Threads::Threads ${CMAKE_DL_LIBS})
  if(TARGET OpenSSL::Crypto)
    target_link_libraries(kvz_all INTERFACE OpenSSL::Crypto)
  endif()
endmacro()

# kvz_add_test(name LABEL label SOURCES ... [LIBS ...])
# A GoogleTest program registered as one CTest test with the folder's label.
function(kvz_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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
