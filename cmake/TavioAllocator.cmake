# The allocator of our executables: jemalloc, with its options built into the program
# (Tavio_tvOS/AllocatorOptions.cpp, compiled into each program linked here and into no library). Each
# picture of a play is a new block of megabytes; jemalloc hands most of a freed one's pages to the next
# picture (about 135 minor page faults a 1080p picture, where fresh pages would be its 760) and gives
# them back to the system a second after the play stops using them, so a gone player's memory goes
# back without a walk of the heap under a lock (see PlaybackMemory.h). Only where no sanitizer brings
# an allocator of its own: the executable and the benchmarks of a build without sanitizers; ALWAYS for
# a program built without them in any build.
#
# tavio_link_allocator(<target> [ALWAYS])
pkg_check_modules(JEMALLOC REQUIRED jemalloc)
find_library(TAVIO_JEMALLOC_LIBRARY NAMES jemalloc HINTS ${JEMALLOC_LIBRARY_DIRS} REQUIRED)

function(tavio_link_allocator target)
    cmake_parse_arguments(A "ALWAYS" "" "" ${ARGN})
    if(TAVIO_SANITIZE AND NOT A_ALWAYS)
        return()
    endif()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/Tavio_tvOS/AllocatorOptions.cpp)
    # Nothing of ours calls it by name: kept in the program even where the linker drops unused libraries.
    target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" ${TAVIO_JEMALLOC_LIBRARY}
        "-Wl,--pop-state")
endfunction()
