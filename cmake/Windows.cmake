# The Windows build (mingw-w64, cmake/toolchain-win32.cmake or -win64.cmake), with the static
# third-party libraries of scripts/windows-deps.sh in ZQRP_WINDOWS_PREFIX. It holds the services
# ported so far: the core sources listed here and the tests of the same code base that cover
# them, run under Wine with the expected values of the Linux build.
#
#   cmake -S . -B build/win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-win64.cmake \
#         -DZQRP_WINDOWS_PREFIX=$HOME/.cache/zqrp-windeps/win64/prefix
#   cmake --build build/win64 && ctest --test-dir build/win64
if(NOT ZQRP_WINDOWS_PREFIX)
  message(FATAL_ERROR "ZQRP_WINDOWS_PREFIX names the prefix of scripts/windows-deps.sh")
endif()

# One file to copy: the C and C++ runtimes and winpthread are linked in.
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# The core: every source of src/ but the POSIX implementations of the platform services and the
# exports (which make the DLL), with the built-in resources.
file(GLOB_RECURSE ZQRP_WINDOWS_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER ZQRP_WINDOWS_CORE_SOURCES EXCLUDE REGEX
     "/src/api/Abi[A-Za-z]*Exports\\.cpp$|/src/api/LibraryMain\\.cpp$|/src/platform/[A-Za-z]+Posix\\.cpp$")
# The built-in resources, and the font the PDF copies embed (Windows has no Liberation Mono:
# the library carries it, so that the PDF is the one the Linux library writes).
set(ZQRP_RESOURCE_CPP ${CMAKE_BINARY_DIR}/generated/EmbeddedResources.cpp)
set(ZQRP_PDF_FONT /usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf)
file(GLOB ZQRP_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
add_custom_command(
  OUTPUT ${ZQRP_RESOURCE_CPP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/resources
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources
          ${CMAKE_BINARY_DIR}/resources
  COMMAND ${CMAKE_COMMAND} -E copy ${ZQRP_PDF_FONT} ${CMAKE_BINARY_DIR}/resources/
  COMMAND ${CMAKE_COMMAND} -DOUT=${ZQRP_RESOURCE_CPP} -DRESOURCE_DIR=${CMAKE_BINARY_DIR}/resources
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
  DEPENDS ${ZQRP_RESOURCE_FILES} ${ZQRP_PDF_FONT} ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
  COMMENT "Embedding resources")
list(APPEND ZQRP_WINDOWS_CORE_SOURCES ${ZQRP_RESOURCE_CPP})
add_library(zqrp_core STATIC ${ZQRP_WINDOWS_CORE_SOURCES})
target_include_directories(zqrp_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include
                           ${ZQRP_WINDOWS_PREFIX}/include)
target_compile_definitions(zqrp_core PUBLIC CURL_STATICLIB)
set(P ${ZQRP_WINDOWS_PREFIX}/lib)
target_link_libraries(zqrp_core PUBLIC ${P}/libpugixml.a ${P}/libcurl.a ${P}/libzint-static.a
                      ${P}/libqrencode.a ${P}/libhpdfs.a ${P}/libpng16.a -l:libz.a ws2_32 crypt32
                      bcrypt secur32 advapi32 ole32 oleaut32 uuid user32 gdi32 winspool
                      windowscodecs)

# The DLL a POS application loads: exactly the exports of the module-definition file, at its
# ordinals, with undecorated names (--kill-at drops the @N of the standard calling convention).
# On 32-bit Windows the __stdcall symbols carry their argument bytes (PRINTFR@12): the
# definition file of the build names them so, and the import library, made from it by dlltool,
# links a caller's PRINTFR@12 to the export PRINTFR. 64-bit Windows has no such decoration.
set(ZQRP_DEF ${CMAKE_BINARY_DIR}/ZQRP_GENERIC_10.def)
file(READ ${CMAKE_SOURCE_DIR}/src/api/ZQRP_GENERIC_10.def ZQRP_DEF_TEXT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/src/api/ZQRP_GENERIC_10.def)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(ZQRP_WINDOWS_ARCH win64)
else()
  set(ZQRP_WINDOWS_ARCH win32)
  # Three pointers for the request exports and VERSION, four for ZQRP_Call, one for ZQRP_Free.
  string(REGEX REPLACE "\n  ([A-Z]+) @" "\n  \\1@12 @" ZQRP_DEF_TEXT "${ZQRP_DEF_TEXT}")
  string(REPLACE "\"VERSION\" @" "\"VERSION@12\" @" ZQRP_DEF_TEXT "${ZQRP_DEF_TEXT}")
  string(REPLACE "ZQRP_Call @" "ZQRP_Call@16 @" ZQRP_DEF_TEXT "${ZQRP_DEF_TEXT}")
  string(REPLACE "ZQRP_Free @" "ZQRP_Free@4 @" ZQRP_DEF_TEXT "${ZQRP_DEF_TEXT}")
endif()
file(CONFIGURE OUTPUT ${ZQRP_DEF} CONTENT "${ZQRP_DEF_TEXT}" @ONLY)
add_library(ZQRP_GENERIC_10 SHARED ${CMAKE_SOURCE_DIR}/src/api/AbiExports.cpp
            ${CMAKE_SOURCE_DIR}/src/api/LibraryMain.cpp ${ZQRP_DEF})
set_target_properties(ZQRP_GENERIC_10 PROPERTIES PREFIX "" OUTPUT_NAME "ZQRP_GENERIC_10"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(ZQRP_GENERIC_10 PRIVATE zqrp_core)
target_link_options(ZQRP_GENERIC_10 PRIVATE -Wl,--kill-at -Wl,--no-undefined)
if(ZQRP_WINDOWS_ARCH STREQUAL "win32")
  find_program(ZQRP_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
  add_custom_command(TARGET ZQRP_GENERIC_10 POST_BUILD
    COMMAND ${ZQRP_DLLTOOL} --kill-at -d ${ZQRP_DEF} -D ZQRP_GENERIC_10.dll
            -l $<TARGET_LINKER_FILE:ZQRP_GENERIC_10>
    COMMENT "Import library with the decorated names of the exports")
endif()

# The command-line tool: it calls the DLL's exports like a POS application, renders documents
# and plays the virtual printer (over TCP and HTTP; Windows has no pseudo-terminals).
include(${CMAKE_SOURCE_DIR}/cmake/PrinterLibrary.cmake)
add_executable(zqrp ${CMAKE_SOURCE_DIR}/tools/zqrp.cpp)
set_target_properties(zqrp PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(zqrp PRIVATE ZQRP_GENERIC_10 zqrp_printer shell32)

# The C example, as an integrator builds it against the import library.
add_executable(print_receipt ${CMAKE_SOURCE_DIR}/examples/print_receipt.c)
set_target_properties(print_receipt PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(print_receipt PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(print_receipt PRIVATE ZQRP_GENERIC_10)

# The PRINTFR timing of bench/compare-windows.sh, the same program as on Linux.
add_executable(zqrp_dll_bench ${CMAKE_SOURCE_DIR}/bench/dll_printfr.cpp)
set_target_properties(zqrp_dll_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(zqrp_dll_bench PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_compile_definitions(zqrp_dll_bench PRIVATE ZQRP_LIBRARY_PATH="")
target_link_libraries(zqrp_dll_bench PRIVATE ws2_32)

# cpack: zqrp-VERSION-win32.zip (or -win64): what a store copies (the DLL and zqrp.exe) and what
# an integrator builds with (headers, import library, module-definition file, the C example).
install(TARGETS ZQRP_GENERIC_10 zqrp RUNTIME DESTINATION . ARCHIVE DESTINATION lib)
install(FILES ${CMAKE_SOURCE_DIR}/include/ZQRP_GENERIC_10.h ${CMAKE_SOURCE_DIR}/include/ZQRP_PLUGINS.h
              ${CMAKE_SOURCE_DIR}/include/ZQRP_OPOS.h DESTINATION include)
install(FILES ${ZQRP_DEF} DESTINATION lib)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
# The integrator's reference.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION docs FILES_MATCHING PATTERN "*.md")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/schemas/ DESTINATION include/schemas)
install(FILES ${CMAKE_SOURCE_DIR}/examples/print_receipt.c DESTINATION examples)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/requests DESTINATION examples)
# The DLL carries Liberation Mono for the PDF copies: its licence goes with it.
install(FILES /usr/share/doc/fonts-liberation2/copyright DESTINATION licenses
        RENAME LiberationMono.txt)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zqrp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(ZQRP_ZIP_NAME zqrp-${PROJECT_VERSION}-${ZQRP_WINDOWS_ARCH})
set(CPACK_PACKAGE_FILE_NAME ${ZQRP_ZIP_NAME})
set(CPACK_STRIP_FILES ON)
include(CPack)

if(ZQRP_BUILD_TESTS)
  enable_testing()
  set(ZQRP_WINDOWS_TESTS
      tests/counters/CountersProcesses_test.cpp
      tests/counters/PendingTotals_test.cpp
      tests/counters/POSSequence_test.cpp
      tests/counters/POSTotal_test.cpp
      tests/base/Base64_test.cpp
      tests/base/Currency_test.cpp
      tests/base/DateTime_test.cpp
      tests/base/TextFunctions_test.cpp
      tests/base/XmlLookup_test.cpp
      tests/platform/AtomicFile_test.cpp
      tests/platform/CodePage_test.cpp
      tests/platform/ComPortWindows_test.cpp
      tests/platform/DynamicLibraryWindows_test.cpp
      tests/platform/FileLock_test.cpp
      tests/platform/NamedLock_test.cpp
      tests/platform/Settings_test.cpp
      tests/api/Frame_test.cpp
      tests/api/Results_test.cpp
      tests/device/DeviceHandler_test.cpp
      tests/device/FiscalPrinterDevice_test.cpp
      tests/generic/CommercialDocument_test.cpp
      tests/generic/GenericDriver_test.cpp
      tests/generic/ReceiptMailQueue_test.cpp
      tests/io/IOHandlerDll_test.cpp
      tests/io/IOHandlerOPOS_test.cpp
      tests/io/IOHandler_test.cpp
      tests/layout/DocumentLayout_test.cpp
      tests/layout/Pictures_test.cpp
      tests/layout/StyleLayouts_test.cpp
      tests/layout/Substitute_test.cpp
      tests/layout/TemplateEvaluator_test.cpp
      tests/platform/EmbeddedResources_test.cpp
      tests/platform/HttpClient_test.cpp
      tests/platform/HttpAnswerReader_test.cpp
      tests/platform/HttpDirect_test.cpp
      tests/printdrivers/PrintDriverImage_test.cpp
      tests/printdrivers/PrintDriverToshiba4610_test.cpp
      tests/receipt/Documents_test.cpp
      tests/receipt/NFReceipt_test.cpp
      tests/receipt/ReceiptAmounts_test.cpp
      tests/receipt/ReceiptRoundTrip_test.cpp
      tests/receipt/Receipt_test.cpp
      tests/receipt/krptUtil_test.cpp
      tests/rtserver/RTServerAnswers_test.cpp
      tests/rtserver/RTServerDocument_test.cpp
      tests/support/RecordingDevice.cpp
      tests/support/TestMain.cpp)
  list(TRANSFORM ZQRP_WINDOWS_TESTS PREPEND ${CMAKE_SOURCE_DIR}/)
  # A plug-in for the loader's test, beside the test program.
  add_library(zqrp_test_plugin SHARED ${CMAKE_SOURCE_DIR}/tests/plugins/WindowsTestPlugin.cpp)
  set_target_properties(zqrp_test_plugin PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR})
  # A till of the multi-process tests of the counters, started by the unit tests.
  add_executable(zqrp_counters_worker ${CMAKE_SOURCE_DIR}/tests/counters/CountersWorker.cpp)
  target_link_libraries(zqrp_counters_worker PRIVATE zqrp_core)
  add_executable(zqrp_unit_tests ${ZQRP_WINDOWS_TESTS})
  add_dependencies(zqrp_unit_tests zqrp_test_plugin zqrp_counters_worker)
  target_compile_definitions(zqrp_unit_tests PRIVATE
    ZQRP_COUNTERS_WORKER="$<TARGET_FILE:zqrp_counters_worker>"
    ZQRP_TEST_HOME="${CMAKE_BINARY_DIR}/testhome" ZQRP_PLUGIN_DIR="${CMAKE_BINARY_DIR}/plugins")
  target_include_directories(zqrp_unit_tests PRIVATE ${ZQRP_WINDOWS_PREFIX}/include
                             ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(zqrp_unit_tests PRIVATE zqrp_core ${ZQRP_WINDOWS_PREFIX}/lib/libgtest.a)
  # The tests through the DLL, loaded with LoadLibraryW as a Windows POS application loads it,
  # with the expected values of the Linux build.
  set(ZQRP_WINDOWS_ABI_TESTS
      tests/abi/BadInput_test.cpp
      tests/abi/Device_test.cpp
      tests/abi/DllTransport_test.cpp
      tests/abi/EPos_test.cpp
      tests/abi/Exports_test.cpp
      tests/abi/FiscalFlows_test.cpp
      tests/abi/FiscalReceipt_test.cpp
      tests/abi/GenericDriver_test.cpp
      tests/abi/Library.cpp
      tests/abi/MailReceipts_test.cpp
      tests/abi/OposTransport_test.cpp
      tests/abi/Toshiba_test.cpp
      tests/abi/DevicesWindows_test.cpp
      tests/support/TestMain.cpp)
  list(TRANSFORM ZQRP_WINDOWS_ABI_TESTS PREPEND ${CMAKE_SOURCE_DIR}/)
  # The stand-in plug-ins (RT server, fiscal processor) as DLLs with undecorated __stdcall entry
  # points.
  function(zqrp_windows_standin NAME SOURCE)
    add_library(${NAME} MODULE ${CMAKE_SOURCE_DIR}/tests/plugins/${SOURCE})
    set_target_properties(${NAME} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
                          ${CMAKE_BINARY_DIR}/plugins)
    target_include_directories(${NAME} PRIVATE ${CMAKE_SOURCE_DIR}/include
                               ${CMAKE_SOURCE_DIR}/tests/support ${ZQRP_WINDOWS_PREFIX}/include)
    target_link_libraries(${NAME} PRIVATE ${ZQRP_WINDOWS_PREFIX}/lib/libpugixml.a oleaut32)
    target_link_options(${NAME} PRIVATE -Wl,--kill-at)
    target_compile_definitions(${NAME} PRIVATE ${ARGN})
  endfunction()
  zqrp_windows_standin(StandInRT StandInRTServer.cpp)
  zqrp_windows_standin(StandInRTNoX StandInRTServer.cpp STANDIN_WITHOUT_XREPORT)
  zqrp_windows_standin(StandInProcessor StandInProcessor.cpp)
  zqrp_windows_standin(StandInProcessorMinimal StandInProcessor.cpp STANDIN_MINIMAL)
  zqrp_windows_standin(StandInTransport StandInTransport.cpp)
  zqrp_windows_standin(StandInOposControl StandInOposControl.cpp)
  # The same stand-in control as an in-process COM server (an automation object, registered by
  # the tests through its DllRegisterServer).
  zqrp_windows_standin(StandInOposAutomation StandInOposAutomation.cpp)
  target_link_libraries(StandInOposAutomation PRIVATE ole32 uuid user32 advapi32)
  # The OPOS transport's unit tests drive both forms of the stand-in control.
  add_dependencies(zqrp_unit_tests StandInOposControl StandInOposAutomation)
  # The same DLL with the recording test driver "ZQRP_TEST_DRIVER" registered at load.
  add_library(ZQRP_TEST_10 SHARED ${CMAKE_SOURCE_DIR}/src/api/AbiExports.cpp
              ${CMAKE_SOURCE_DIR}/src/api/LibraryMain.cpp
              ${CMAKE_SOURCE_DIR}/tests/support/RecordingDevice.cpp
              ${CMAKE_SOURCE_DIR}/tests/support/TestDriverLibrary.cpp)
  set_target_properties(ZQRP_TEST_10 PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR})
  target_include_directories(ZQRP_TEST_10 PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(ZQRP_TEST_10 PRIVATE zqrp_core)
  target_link_options(ZQRP_TEST_10 PRIVATE -Wl,--kill-at)
  # A till in a process of its own, for the e-mail tests.
  add_executable(zqrp_mail_worker ${CMAKE_SOURCE_DIR}/tests/support/MailWorker.cpp)
  target_include_directories(zqrp_mail_worker PRIVATE ${CMAKE_SOURCE_DIR}/include
                             ${CMAKE_SOURCE_DIR}/tests/support)
  add_executable(zqrp_abi_tests ${ZQRP_WINDOWS_ABI_TESTS})
  add_dependencies(zqrp_abi_tests ZQRP_GENERIC_10 ZQRP_TEST_10 StandInRT StandInRTNoX StandInProcessor
                   StandInProcessorMinimal StandInTransport StandInOposControl
                   StandInOposAutomation zqrp_mail_worker)
  target_include_directories(zqrp_abi_tests PRIVATE ${ZQRP_WINDOWS_PREFIX}/include
                             ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/tests
                             ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(zqrp_abi_tests PRIVATE
    ZQRP_LIBRARY_PATH="$<TARGET_FILE:ZQRP_GENERIC_10>" ZQRP_TEST_LIBRARY_PATH="$<TARGET_FILE:ZQRP_TEST_10>"
    ZQRP_PLUGIN_DIR="${CMAKE_BINARY_DIR}/plugins" ZQRP_TEST_HOME="${CMAKE_BINARY_DIR}/testhome"
    ZQRP_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZQRP_MAIL_WORKER="$<TARGET_FILE:zqrp_mail_worker>")
  target_link_libraries(zqrp_abi_tests PRIVATE ${ZQRP_WINDOWS_PREFIX}/lib/libgtest.a oleaut32
                        ws2_32 advapi32)

  # Wine runs the tests headless, in a prefix of this build folder made at the first run (with
  # the regional settings and font names of the Linux tests). The 32-bit tests need Wine's
  # 32-bit part (wine32 of the i386 architecture): without it they are built, not run.
  if(ZQRP_WINDOWS_ARCH STREQUAL "win64")
    find_program(ZQRP_WINE NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  else()
    find_program(ZQRP_WINE NAMES wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  endif()
  set(ZQRP_WINE_ENVIRONMENT
      "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEARCH=${ZQRP_WINDOWS_ARCH};WINEDEBUG=-all")
  # zqrp.exe, the C example and the Linux zqrp print alike (when the Linux build's tool is
  # named).
  if(ZQRP_LINUX_TOOL AND ZQRP_WINE)
    add_test(NAME windows.ToolSameBytes COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/ToolSameBytes.sh
             ${ZQRP_WINE} $<TARGET_FILE:zqrp> ${ZQRP_LINUX_TOOL} ${CMAKE_SOURCE_DIR}
             $<TARGET_FILE:print_receipt>)
    set_tests_properties(windows.ToolSameBytes PROPERTIES FIXTURES_REQUIRED WinePrefix
                         ENVIRONMENT "${ZQRP_WINE_ENVIRONMENT}")
  endif()
  # The spooler and COM ports under Wine, driven by a program of the Linux build with its own
  # CUPS scheduler and pseudo-terminals (when the Linux build's program is named).
  if(ZQRP_LINUX_WINE_DEVICES AND ZQRP_WINE)
    add_test(NAME windows.Devices COMMAND ${CMAKE_COMMAND} -E env ZQRP_WINE=${ZQRP_WINE}
             ZQRP_WINDOWS_ZQRP=$<TARGET_FILE:zqrp> ${ZQRP_LINUX_WINE_DEVICES})
    set_tests_properties(windows.Devices PROPERTIES FIXTURES_REQUIRED WinePrefix
                         ENVIRONMENT "${ZQRP_WINE_ENVIRONMENT}")
  endif()
  # HTTPS printers: verified against ZQRP_CA_FILE through Schannel (socat ends the TLS).
  find_program(ZQRP_SOCAT socat NO_CMAKE_FIND_ROOT_PATH)
  if(ZQRP_WINE AND ZQRP_SOCAT)
    add_test(NAME windows.Https COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/Https.sh ${ZQRP_WINE}
             $<TARGET_FILE:zqrp>)
    set_tests_properties(windows.Https PROPERTIES FIXTURES_REQUIRED WinePrefix
                         ENVIRONMENT "${ZQRP_WINE_ENVIRONMENT}")
  endif()
  add_test(NAME windows.ZipPackage COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/ZipPackage.sh
           ${CMAKE_BINARY_DIR} ${ZQRP_ZIP_NAME})
  add_test(NAME windows.DllTables COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/DllTables.sh
           ${CMAKE_OBJDUMP} $<TARGET_FILE:ZQRP_GENERIC_10>)
  if(ZQRP_WINE)
    add_test(NAME windows.WinePrefix COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh
             ${ZQRP_WINE} ${CMAKE_BINARY_DIR}/wineprefix)
    add_test(NAME windows.UnitTests COMMAND ${ZQRP_WINE} $<TARGET_FILE:zqrp_unit_tests>)
    add_test(NAME windows.AbiTests COMMAND ${ZQRP_WINE} $<TARGET_FILE:zqrp_abi_tests>
             --gtest_filter=-Greek*:BadInput*)
    # The same tests with the Greek system code page, in their own process.
    add_test(NAME windows.AbiGreekCodePage COMMAND ${ZQRP_WINE} $<TARGET_FILE:zqrp_abi_tests>
             --gtest_filter=Greek*)
    set_tests_properties(windows.WinePrefix PROPERTIES FIXTURES_SETUP WinePrefix
                         ENVIRONMENT "${ZQRP_WINE_ENVIRONMENT}")
    set_tests_properties(windows.UnitTests windows.AbiTests PROPERTIES FIXTURES_REQUIRED WinePrefix
                         ENVIRONMENT "${ZQRP_WINE_ENVIRONMENT}")
    set_tests_properties(windows.AbiGreekCodePage PROPERTIES FIXTURES_REQUIRED WinePrefix
                         ENVIRONMENT "${ZQRP_WINE_ENVIRONMENT};ZQRP_ANSI_CODEPAGE=1253")
    # The catalogue of bad input with a home folder of its own: what appears there is its doing.
    add_test(NAME windows.BadInput COMMAND ${ZQRP_WINE} $<TARGET_FILE:zqrp_abi_tests>
             --gtest_filter=BadInput*)
    set_tests_properties(windows.BadInput PROPERTIES FIXTURES_REQUIRED WinePrefix ENVIRONMENT
                         "${ZQRP_WINE_ENVIRONMENT};ZQRP_HOME=${CMAKE_BINARY_DIR}/badinput/home")
    # The fiscal receipts with a home folder whose path holds "è" (Wine reads the environment
    # in the C.UTF-8 locale): the counters, logs, mail queue and layout files in it.
    add_test(NAME windows.AbiAccentedHome COMMAND ${ZQRP_WINE} $<TARGET_FILE:zqrp_abi_tests>
             --gtest_filter=FiscalReceipts.*)
    set_tests_properties(windows.AbiAccentedHome PROPERTIES FIXTURES_REQUIRED WinePrefix
      ENVIRONMENT "${ZQRP_WINE_ENVIRONMENT};LC_ALL=C.UTF-8;ZQRP_HOME=${CMAKE_BINARY_DIR}/casa-è")
    # The test programs register COM classes in the prefix (the stand-in OPOS control, once as
    # OPOS.FiscalPrinter, which an OPOS device without a ProgID then reaches): those that
    # register them or open OPOS devices run one at a time.
    set_tests_properties(windows.UnitTests windows.AbiTests windows.AbiGreekCodePage
                         windows.BadInput windows.AbiAccentedHome PROPERTIES
                         RESOURCE_LOCK WineComClasses)
  else()
    message(STATUS "No 32-bit Wine: the tests are built, not run")
  endif()
endif()
