# SPDX-License-Identifier: MIT
# Checks that every #include of src/ runs down the layer order and prints the folder graph.
#   cmake -DSOURCE_DIR=<repository>/src [-DSTAMP=<file>] -P tools/check-layers.cmake
# A folder may include headers of its own and of the folders before it in LAYERS; some
# folders are held to fewer (ONLY_<folder>). System headers that only one folder may use are
# listed in HEADER_OWNERS. A folder listed in KIT_HEADERS offers other folders only the
# headers named there. Any other include of a project folder fails the check.
cmake_minimum_required(VERSION 3.25)

set(LAYERS platform png audio vector model fitting computations textui help dialogs screens program
           frontends/sdl frontends/web frontends/cli frontends/python)
# The computations take plain values: the model, nothing of screens or the platform.
set(ONLY_model platform)
set(ONLY_fitting model)
set(ONLY_computations model)
set(ONLY_png platform)
set(ONLY_audio platform)
set(ONLY_vector platform)
# The window knows only the platform; the page only what it runs; the command line reaches
# the window only through the platform's window host (the window is a module it loads).
set(ONLY_frontends/sdl platform png)
set(ONLY_frontends/web platform model textui help dialogs screens program)
set(ONLY_frontends/cli platform png audio vector model fitting computations textui help dialogs
                        screens program)
# The Python module: the computations and screens, and of the command line only its kit.
set(ONLY_frontends/python platform png model fitting computations screens frontends/cli)
# <folder>=<its headers that other folders may include>
set(KIT_HEADERS "frontends/cli=args.h files.h fit_request.h render_request.h")
set(ONLY_textui platform)
set(ONLY_help platform textui)
# <header prefix>=<the one folder that may include it>
set(HEADER_OWNERS "SDL=frontends/sdl" "emscripten=frontends/web" "png.h=png" "Eigen=fitting"
                  "nlopt=fitting" "cairo=vector" "ft2build=vector" "freetype=vector"
                  "sndfile=audio")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(problems "")
foreach(folder IN LISTS LAYERS)
  set(edges_${folder} "")
endforeach()

foreach(folder IN LISTS LAYERS)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder})
    continue()
  endif()
  list(FIND LAYERS ${folder} rank)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"(frontends/[a-z_]+|[a-z_]+)/")
        set(used ${CMAKE_MATCH_1})
        if(used STREQUAL folder)
          continue()
        endif()
        list(FIND LAYERS ${used} usedRank)
        if(usedRank LESS 0)
          list(APPEND problems "${shown}: ${line} (no such layer)")
          continue()
        endif()
        if(usedRank GREATER rank)
          list(APPEND problems "${shown}: ${line} (${used} lies above ${folder})")
        elseif(DEFINED ONLY_${folder} AND NOT used IN_LIST ONLY_${folder})
          string(REPLACE ";" ", " allowed "${ONLY_${folder}}")
          list(APPEND problems "${shown}: ${line} (${folder} may use only ${allowed})")
        endif()
        foreach(kit IN LISTS KIT_HEADERS)
          string(REPLACE "=" ";" pair "${kit}")
          list(GET pair 0 kitFolder)
          list(GET pair 1 kitHeaders)
          separate_arguments(kitHeaders)
          if(used STREQUAL kitFolder AND line MATCHES "\"${kitFolder}/([^\"]+)\"")
            if(NOT CMAKE_MATCH_1 IN_LIST kitHeaders)
              string(REPLACE ";" ", " shownKit "${kitHeaders}")
              list(APPEND problems "${shown}: ${line} (${kitFolder} offers only ${shownKit})")
            endif()
          endif()
        endforeach()
        if(NOT used IN_LIST edges_${folder})
          list(APPEND edges_${folder} ${used})
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        foreach(owner IN LISTS HEADER_OWNERS)
          string(REPLACE "=" ";" pair ${owner})
          list(GET pair 0 prefix)
          list(GET pair 1 ownerFolder)
          string(FIND "${header}" "${prefix}" at)
          if(at EQUAL 0 AND NOT folder STREQUAL ownerFolder)
            list(APPEND problems "${shown}: ${line} (only ${ownerFolder} may include it)")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
endforeach()

# The graph, top down: each folder with the folders it includes.
set(graph "layers (each folder uses only the ones after the arrow):")
list(REVERSE LAYERS)
foreach(folder IN LISTS LAYERS)
  if(IS_DIRECTORY ${SOURCE_DIR}/${folder})
    set(uses "${edges_${folder}}")
    list(SORT uses)
    string(REPLACE ";" " " uses "${uses}")
    string(APPEND graph "\n  ${folder} -> ${uses}")
  endif()
endforeach()
message(STATUS "${graph}")

if(problems)
  string(REPLACE ";" "\n  " shownProblems "${problems}")
  message(FATAL_ERROR "includes against the layer order:\n  ${shownProblems}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
