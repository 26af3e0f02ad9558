# Runs one replay program over its corpus with TMPDIR at a fresh, empty folder, and fails when
# the program fails or leaves anything in that folder.
# Arguments: -DPROGRAM=<replay program> -DCORPUS=<folder of inputs> -DFOLDER=<scratch folder>
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${FOLDER}" "${PROGRAM}" "${CORPUS}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${status}")
endif()
file(GLOB left LIST_DIRECTORIES true "${FOLDER}/*" "${FOLDER}/.*")
if(left)
  message(FATAL_ERROR "${PROGRAM} left files in the temporary folder: ${left}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
