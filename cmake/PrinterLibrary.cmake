# The virtual printer of the command-line tool (its servers and the decoders of the command
# languages, drawing with the core library's pictures and barcodes), its rendering and its
# checking of requests and layouts with the core library's readers. The files of the other
# system (<Name>Posix.cpp or <Name>Windows.cpp) are left out.
if(WIN32)
  set(ZQRP_OTHER_SYSTEM Posix)
else()
  set(ZQRP_OTHER_SYSTEM Windows)
endif()
file(GLOB ZQRP_PRINTER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/printer/*.cpp
     ${CMAKE_SOURCE_DIR}/tools/render/*.cpp ${CMAKE_SOURCE_DIR}/tools/validate/*.cpp
     ${CMAKE_SOURCE_DIR}/tools/designer/*.cpp)
list(FILTER ZQRP_PRINTER_SOURCES EXCLUDE
     REGEX "/tools/printer/[A-Za-z]+${ZQRP_OTHER_SYSTEM}\\.cpp$")
# The schema checker (libxml2) is a library of its own: the Windows build has no libxml2.
list(FILTER ZQRP_PRINTER_SOURCES EXCLUDE REGEX "/tools/validate/SchemaChecker\\.cpp$")
# The designer's page and sample requests, compiled into the command.
foreach(part Page Samples)
  string(TOLOWER ${part} folder)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/designer/${folder}/*)
  set(out ${CMAKE_BINARY_DIR}/generated/Designer${part}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DRESOURCE_DIR=${CMAKE_SOURCE_DIR}/tools/designer/${folder}
            -DTABLE=kDesigner${part} -DNAMESPACE=zqrp::designer
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    COMMENT "Embedding the designer's ${folder}")
  list(APPEND ZQRP_PRINTER_SOURCES ${out})
endforeach()
add_library(zqrp_printer STATIC ${ZQRP_PRINTER_SOURCES})
target_include_directories(zqrp_printer PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(zqrp_printer PUBLIC zqrp_core)
