# cmake -DREADELF=... -DMODULE=... -P check_module_links.cmake
# Fails when a card module records a library dependency or text relocations: the modem's
# loader maps it as it is and resolves its undefined symbols against the framework.
execute_process(COMMAND ${READELF} --dynamic ${MODULE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READELF} cannot read ${MODULE}")
endif()
if(NOT dynamic MATCHES "\\(SONAME\\)|\\(SYMTAB\\)")
    message(FATAL_ERROR "${MODULE}: no dynamic section")
endif()
if(dynamic MATCHES "\\((NEEDED|TEXTREL)\\)")
    message(FATAL_ERROR "${MODULE} depends on a library or relocates its code:\n${dynamic}")
endif()
