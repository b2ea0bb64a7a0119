# cmake -DREADELF=... -DMODULE=... [-DABSENT=tech;...] -P check_module_links.cmake
# Fails when a card module records a library dependency, a run path or text relocations,
# imports anything but the framework's names, or imports a name of a technology the card lacks
# (ABSENT: lte, nr5g, wcdma, gsm, gnss): the modem's loader maps it as it is and resolves its
# undefined symbols against the framework.
execute_process(COMMAND ${READELF} --dynamic ${MODULE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READELF} cannot read ${MODULE}")
endif()
if(NOT dynamic MATCHES "\\(SONAME\\)|\\(SYMTAB\\)")
    message(FATAL_ERROR "${MODULE}: no dynamic section")
endif()
if(dynamic MATCHES "\\((NEEDED|TEXTREL|RPATH|RUNPATH)\\)")
    message(FATAL_ERROR "${MODULE} depends on a library, has a run path or relocates its code:\n"
                        "${dynamic}")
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

# What the framework offers a card: its base classes (members, static pointers, type
# information), its allocator, trace, message, copy, registration and error-control functions
# and its tables; besides them the C++ runtime's record of single-inheritance type
# information and the start-up hooks every shared object references weakly.
set(framework
    "^_Z[A-Z]*[0-9]+rfc_(common|lte|nr5g|wcdma|gsm|gnss)_data"
    "^_ZN3rfa(nw|dl)E"
    "^(mtrace_type1_var_wb_ind_lowmem_[125]|msg_v2_send_dll|msg_v2_send_1_dll|memscpy)$"
    "^(dmm_register_dm|rfc_common_get_ag_error_control|rfdevice_message_handle)$"
    "^(rfc_zmx_timing_info|rfc_zmx_nr5g_timing_info|rf_endc_band_combo_antenna_table)$"
    "^_ZTVN10__cxxabiv120__si_class_type_infoE$"
    "^(__cxa_finalize|__gmon_start__|_ITM_deregisterTMCloneTable|_ITM_registerTMCloneTable)$")
foreach(symbol IN LISTS undefined)
    set(known FALSE)
    foreach(pattern IN LISTS framework)
        if(symbol MATCHES "${pattern}")
            set(known TRUE)
        endif()
    endforeach()
    if(NOT known)
        message(FATAL_ERROR "${MODULE} imports ${symbol}, which the framework does not offer")
    endif()
endforeach()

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
