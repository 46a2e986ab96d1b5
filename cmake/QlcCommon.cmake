# Settings and helpers shared by every folder.

# The program and the DLLs it loads by name land in one folder, bin/; the
# tests have a folder of their own (tests/CMakeLists.txt).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

set(QLC_WARNINGS -Wall -Wextra)

if(WIN32 AND CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  # CTest runs the Windows test programs under Wine, in a wine prefix of
  # this build's own (scripts/test.sh boots it before CTest starts): wine64
  # for the 64-bit build, 32-bit Wine in a 32-bit prefix for the 32-bit one.
  # A machine without 32-bit Wine (scripts/wine32.sh) builds the 32-bit
  # programs without running any of them.
  set(QLC_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(QLC_WINEARCH win32)
    set(QLC_WINE /usr/lib/wine/wine)
  else()
    set(QLC_WINEARCH win64)
    set(QLC_WINE /usr/lib/wine/wine64)
  endif()
  if(QLC_WINEARCH STREQUAL win32 AND NOT EXISTS ${QLC_WINE})
    message(STATUS "No 32-bit Wine (${QLC_WINE}): the 32-bit programs are built, not run")
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-exec.sh --arch ${QLC_WINEARCH}
                                      --prefix ${QLC_WINEPREFIX})
  endif()
endif()

if(WIN32)
  # 8-bit (ANSI) Win32 throughout; Windows 7 API level.
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800
                          NOMINMAX STRICT _CRT_SECURE_NO_WARNINGS)
  # No mingw runtime DLL beside the programs.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# qlc_target_defaults(target): warnings and include root for our own code.
function(qlc_target_defaults target)
  target_compile_options(${target} PRIVATE ${QLC_WARNINGS})
endfunction()

# qlc_add_gtest(name SOURCES ... [LIBS ...] [GUI])
# One test executable, one CTest entry. Runs in the tests' output folder so
# it finds the DLLs placed beside it; under cross builds CTest runs it
# through the emulator (wine).
function(qlc_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  qlc_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(TARGET qlc_test_runtime)
    add_dependencies(${name} qlc_test_runtime)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no
           WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
