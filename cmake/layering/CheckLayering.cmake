# Run by ctest (cmake -P): builds a probe that includes only what the device library may see, which
# must compile, then one that includes a flow header from the device library's view, which must fail
# because the header is not found (and not for another reason).
foreach(var BUILD_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckLayering.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target layering_probe_allowed
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the allowed includes do not build:\n${output}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target layering_probe_forbidden
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "the build accepted an include of flow/ from device/")
endif()
# GCC: "flow/CVersionMgr.h: No such file or directory"; clang: "'flow/CVersionMgr.h' file not found".
if(NOT output MATCHES "flow/CVersionMgr\\.h'?:? (No such file or directory|file not found)")
  message(FATAL_ERROR "the forbidden include failed, but not as a missing header:\n${output}")
endif()
message(STATUS "device/ cannot include flow/: ${CMAKE_MATCH_0}")
