# cmake -DREADELF=... -DMODULE=... [-DABSENT=tech;...] -P check_module_links.cmake
# Fails when a card module records a library dependency or text relocations, or imports a name
# of a technology the card lacks (ABSENT: lte, nr5g, wcdma, gsm, gnss): the modem's loader maps
# it as it is and resolves its undefined symbols against the framework.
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

execute_process(COMMAND ${READELF} --dyn-syms --wide ${MODULE} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READELF} cannot list the symbols of ${MODULE}")
endif()
string(REGEX MATCHALL " UND [^ \n]+" undefined "${symbols}")
list(TRANSFORM undefined REPLACE "^ UND ([^@]+).*$" "\\1")
if(NOT undefined)
    message(FATAL_ERROR "${MODULE} imports nothing: the framework's names are missing")
endif()

# The framework's names of each technology: its base class and its timing table.
set(names_lte "rfc_lte_data" "rfc_zmx_timing_info")
set(names_nr5g "rfc_nr5g_data" "rfc_zmx_nr5g_timing_info")
set(names_wcdma "rfc_wcdma_data")
set(names_gsm "rfc_gsm_data")
set(names_gnss "rfc_gnss_data")
foreach(tech IN LISTS ABSENT)
    foreach(name IN LISTS names_${tech})
        foreach(symbol IN LISTS undefined)
            if(symbol MATCHES "(^|[0-9])${name}")
                message(FATAL_ERROR "${MODULE} has no ${tech} class but imports ${symbol}")
            endif()
        endforeach()
    endforeach()
endforeach()
