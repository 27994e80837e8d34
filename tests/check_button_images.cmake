# Runs the button-image generator into an empty folder and compares what it drew with the
# committed images, byte for byte.
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make-button-images failed: ${status}")
endif()
foreach(image light.bmp dark.bmp)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}/${image}" "${COMMITTED}/${image}"
                  RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(FATAL_ERROR "${image} drawn differs from the committed ${COMMITTED}/${image}")
  endif()
  message(STATUS "${image}: the same as committed")
endforeach()
