# Stand-in plug-in libraries: an RT-server library (also without XREPORT) and a fiscal
# processor (also without PROCESSRECEIPT and PROCESSXREPORT).
function(zqrp_standin_plugin NAME SOURCE)
  add_library(${NAME} MODULE ${CMAKE_SOURCE_DIR}/tests/plugins/${SOURCE})
  set_target_properties(${NAME} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins)
  target_include_directories(${NAME} PRIVATE ${CMAKE_SOURCE_DIR}/include
                             ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${NAME} PRIVATE pugixml::pugixml)
  target_compile_definitions(${NAME} PRIVATE ${ARGN})
endfunction()
