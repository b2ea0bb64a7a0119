# Debian ships the Android log and utility libraries without pkg-config or CMake files:
# headers live under /usr/include/android, libraries under /usr/lib/<triplet>/android.
# The headers are system headers so that their pragmas do not trip -Werror.
find_path(ANDROID_INCLUDE_DIR NAMES android/log.h PATHS /usr/include/android NO_DEFAULT_PATH REQUIRED)
find_library(ANDROID_LIBLOG NAMES log PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android
             NO_DEFAULT_PATH REQUIRED)
find_library(ANDROID_LIBUTILS NAMES utils PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android
             NO_DEFAULT_PATH REQUIRED)
get_filename_component(ANDROID_LIB_DIR ${ANDROID_LIBLOG} DIRECTORY)
# The libraries find their own dependencies in that folder (for arm64 also p7zip's archive
# codec, see scripts/setup.sh) through their run path; a cross linker does not read it, so
# the folder is named for the link as well.
set(ANDROID_LINK_OPTIONS "LINKER:-rpath,${ANDROID_LIB_DIR}" "LINKER:-rpath-link,${ANDROID_LIB_DIR}")

add_library(android::log SHARED IMPORTED GLOBAL)
set_target_properties(android::log PROPERTIES
    IMPORTED_LOCATION ${ANDROID_LIBLOG}
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${ANDROID_INCLUDE_DIR}
    INTERFACE_INCLUDE_DIRECTORIES ${ANDROID_INCLUDE_DIR}
    INTERFACE_LINK_OPTIONS "${ANDROID_LINK_OPTIONS}")

add_library(android::utils SHARED IMPORTED GLOBAL)
set_target_properties(android::utils PROPERTIES
    IMPORTED_LOCATION ${ANDROID_LIBUTILS}
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${ANDROID_INCLUDE_DIR}
    INTERFACE_INCLUDE_DIRECTORIES ${ANDROID_INCLUDE_DIR}
    INTERFACE_LINK_OPTIONS "${ANDROID_LINK_OPTIONS}"
    INTERFACE_LINK_LIBRARIES android::log)
