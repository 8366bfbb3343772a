# The allocator of our executables: jemalloc, with its options built into the program
# (Tavio_tvOS/player/AllocatorOptions.cpp). Each picture of a play is a new block of megabytes;
# jemalloc hands a freed one to the next picture and gives it back to the system a second after the
# play stops using it, so the frame path touches no fresh pages and a gone player's memory goes back
# without a walk of the heap under a lock (see PlaybackMemory.h). Not where the sanitizers bring an
# allocator of their own; ALWAYS for a program built without them in any build.
#
# tavio_link_allocator(<target> [ALWAYS])
pkg_check_modules(JEMALLOC REQUIRED jemalloc)
find_library(TAVIO_JEMALLOC_LIBRARY NAMES jemalloc HINTS ${JEMALLOC_LIBRARY_DIRS} REQUIRED)

function(tavio_link_allocator target)
    cmake_parse_arguments(A "ALWAYS" "" "" ${ARGN})
    if(TAVIO_SANITIZE AND NOT A_ALWAYS)
        return()
    endif()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/Tavio_tvOS/player/AllocatorOptions.cpp)
    # Nothing of ours calls it by name: kept in the program even where the linker drops unused libraries.
    target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" ${TAVIO_JEMALLOC_LIBRARY}
        "-Wl,--pop-state")
endfunction()
