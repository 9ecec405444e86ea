# cmake -DNM=... -DPLUGIN=... -DOUTPUT=... -P DynamicList.cmake
# Writes a linker dynamic list of every symbol the plugin names, defined or not: the game binary exports
# those, so the plugin finds the engine's functions in it and shares its single copy of every inline
# variable, template and function-local static that both have. Everything else stays unexported.
execute_process(COMMAND ${NM} -D -P ${PLUGIN} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${PLUGIN} failed: ${status}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(text "{\n")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^ @]+" name "${line}")
  if(name)
    string(APPEND text "  ${name};\n")
  endif()
endforeach()
string(APPEND text "};\n")
# Unchanged content keeps the old file, so an unchanged plugin relinks nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
