# Synthesizes one sample FLAC file with its tags (run with cmake -P).
# -DFFMPEG= -DMETAFLAC= -DSOUND=chord|bells|tide|fifths -DTITLE= -DARTIST= -DALBUM= -DTRACK=
# -DOUTPUT=<file.flac> [-DCOVER=<picture>]
#
# Each sound is an ffmpeg filter graph that ends in [out]; the expressions keep every
# note's phase and envelope inside the graph, so the result is the same on every build.

foreach(required FFMPEG METAFLAC SOUND TITLE ARTIST ALBUM TRACK OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "MakeSample.cmake needs -D${required}=")
  endif()
endforeach()

if(SOUND STREQUAL "chord")
  # C major with the octave, slowly swelling in and dying away; a slight detune on the
  # right gives it width.
  set(seconds 6)
  set(envelope "min(1,t/0.6)*min(1,(6-t)/1.8)")
  set(left "0.16*(sin(2*PI*261.63*t)+sin(2*PI*329.63*t)+sin(2*PI*392.00*t)+0.5*sin(2*PI*523.25*t))*${envelope}")
  set(right "0.16*(sin(2*PI*261.95*t)+sin(2*PI*329.95*t)+sin(2*PI*392.45*t)+0.5*sin(2*PI*523.70*t))*${envelope}")
  set(graph "aevalsrc='${left}|${right}':s=44100:d=${seconds}[out]")
elseif(SOUND STREQUAL "bells")
  # A bell arpeggio up and down a C major triad, one strike every 0.4 s.
  set(seconds 8)
  set(step "mod(floor(t*2.5),6)")
  set(semitones "if(lt(${step},1),0,if(lt(${step},2),4,if(lt(${step},3),7,if(lt(${step},4),12,if(lt(${step},5),7,4)))))")
  set(frequency "(523.25*pow(2,${semitones}/12))")
  set(since "mod(t,0.4)")
  set(strike "min(1,${since}*200)*exp(-7*${since})*min(1,(8-t)/0.3)")
  set(bell "0.32*${strike}*(sin(2*PI*${frequency}*${since})+0.3*sin(2*PI*2.76*${frequency}*${since})*exp(-9*${since}))")
  set(graph "aevalsrc='${bell}|${bell}*0.85':s=44100:d=${seconds}[out]")
elseif(SOUND STREQUAL "tide")
  # Softened brown noise that rises and falls like waves over a low A drone.
  set(seconds 7)
  set(graph "anoisesrc=d=${seconds}:c=brown:a=0.7:r=44100:seed=20240501,lowpass=f=900,aformat=channel_layouts=stereo,volume='0.25+0.55*pow(sin(PI*t/3.5),2)':eval=frame[waves];aevalsrc='0.09*sin(2*PI*110*t)+0.05*sin(2*PI*164.81*t)|0.09*sin(2*PI*110.3*t)+0.05*sin(2*PI*165.1*t)':s=44100:d=${seconds}[drone];[waves][drone]amix=inputs=2:normalize=0,afade=t=in:d=1.2,afade=t=out:st=5:d=2[out]")
elseif(SOUND STREQUAL "fifths")
  # An open fifth on A with a gentle tremolo, the two notes leaning left and right.
  set(seconds 5)
  set(envelope "min(1,t/0.3)*min(1,(5-t)/1.2)*(0.8+0.2*sin(2*PI*4.5*t))")
  set(low "sin(2*PI*220*t)+0.2*sin(2*PI*440*t)")
  set(high "sin(2*PI*329.63*t)+0.2*sin(2*PI*659.26*t)")
  set(graph "aevalsrc='0.3*(0.7*(${low})+0.3*(${high}))*${envelope}|0.3*(0.3*(${low})+0.7*(${high}))*${envelope}':s=44100:d=${seconds}[out]")
else()
  message(FATAL_ERROR "MakeSample.cmake: unknown sound '${SOUND}'")
endif()

set(partial "${OUTPUT}.part")
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(
  COMMAND "${FFMPEG}" -nostdin -hide_banner -loglevel error -y
          -filter_complex "${graph}" -map "[out]"
          -ac 2 -ar 44100 -sample_fmt s16 -c:a flac -fflags +bitexact -flags:a +bitexact
          -metadata "title=${TITLE}" -metadata "artist=${ARTIST}"
          -metadata "album=${ALBUM}" -metadata "track=${TRACK}"
          -f flac "${partial}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "ffmpeg could not make ${OUTPUT} (${status})")
endif()

if(COVER)
  execute_process(
    COMMAND "${METAFLAC}" "--import-picture-from=3||Front cover||${COVER}" "${partial}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE "${partial}")
    message(FATAL_ERROR "metaflac could not add the cover to ${OUTPUT} (${status})")
  endif()
endif()

file(RENAME "${partial}" "${OUTPUT}")
