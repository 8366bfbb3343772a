# Makes the player's test clips with ffmpeg:
#   cmake -DOUT=<dir> -DCLIPS=10min,5s,1080p -P make_media.cmake
# Clips already there are kept. Test pattern with a frame counter and a sine tone, H.264 + AAC in
# MP4 with the index first, as streams are served.
#   10min  : 600 s, 160x120, 5 fps, tiny bitrate (seeking by minutes)
#   5s     : 5 s, 320x240, 25 fps (start to end)
#   1080p  : 3 s, 1920x1080, 25 fps (the visible size is not the decoder's padded 1088)
#   1080p60: 60 s, 1920x1080, 25 fps (benchmarks)
#   wide-brief: 10 frames, 320x240 with a pixel aspect of 40:1, so seen 12800 wide (beyond what is
#            drawn); brief, as libVLC tries its video outputs again for every picture and a stop waits
#            for the pictures still queued
if(NOT OUT OR NOT CLIPS)
    message(FATAL_ERROR "make_media.cmake needs OUT and CLIPS")
endif()
string(REPLACE "," ";" CLIPS "${CLIPS}")
find_program(FFMPEG ffmpeg REQUIRED)
file(MAKE_DIRECTORY ${OUT})

set(common -hide_banner -loglevel error -y)
set(video -c:v libx264 -preset ultrafast -pix_fmt yuv420p)
set(audio -c:a aac -ac 1 -shortest -movflags +faststart)

foreach(clip ${CLIPS})
    set(file ${OUT}/clip-${clip}.mp4)
    if(EXISTS ${file})
        continue()
    endif()
    if(clip STREQUAL "10min")
        set(args -f lavfi -i testsrc=size=160x120:rate=5:duration=600
                 -f lavfi -i sine=frequency=440:sample_rate=8000:duration=600
                 ${video} -g 25 -b:v 24k ${audio} -b:a 12k)
    elseif(clip STREQUAL "5s")
        set(args -f lavfi -i testsrc=size=320x240:rate=25:duration=5
                 -f lavfi -i sine=frequency=440:sample_rate=22050:duration=5
                 ${video} -g 25 -b:v 200k ${audio} -b:a 32k)
    elseif(clip STREQUAL "1080p")
        set(args -f lavfi -i testsrc=size=1920x1080:rate=25:duration=3
                 -f lavfi -i sine=frequency=440:sample_rate=22050:duration=3
                 ${video} -g 25 -b:v 2M ${audio} -b:a 32k)
    elseif(clip STREQUAL "1080p60")
        set(args -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=60
                 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60
                 ${video} -g 50 -b:v 4M ${audio} -b:a 64k)
    elseif(clip STREQUAL "wide-brief")
        set(args -f lavfi -i testsrc=size=320x240:rate=25:duration=0.4
                 -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.4
                 -vf setsar=40/1 ${video} -g 25 -b:v 100k ${audio} -b:a 12k)
    else()
        message(FATAL_ERROR "unknown clip ${clip}")
    endif()
    # Written under a temporary name first, so an interrupted run leaves no half clip behind.
    execute_process(COMMAND ${FFMPEG} ${common} ${args} -f mp4 ${file}.part RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        file(REMOVE ${file}.part)
        message(FATAL_ERROR "ffmpeg could not make ${file}")
    endif()
    file(RENAME ${file}.part ${file})
endforeach()

# Two decoded reference pictures (frames 0 and 50) of the clips whose pictures tests compare; where
# both agree the test pattern does not move.
foreach(clip ${CLIPS})
    if(NOT clip MATCHES "^(5s|10min|1080p)$")
        continue()
    endif()
    foreach(frame 0 50)
        set(png ${OUT}/clip-${clip}-frame${frame}.png)
        if(NOT EXISTS ${png})
            execute_process(COMMAND ${FFMPEG} ${common} -i ${OUT}/clip-${clip}.mp4 -vf "select=eq(n\\,${frame})"
                                    -frames:v 1 ${png} RESULT_VARIABLE rc)
            if(NOT rc EQUAL 0)
                message(FATAL_ERROR "ffmpeg could not make ${png}")
            endif()
        endif()
    endforeach()
endforeach()
