# SPDX-License-Identifier: MIT
# The web edition: the program's layers built with emscripten into a static site,
#   emcmake cmake -S . -B build-web -DCHORVOX_NATIVE_BUILD=build && cmake --build build-web
# (./quickstart.sh web does this). The fonts and the shipped data files come from the native
# build: the font generator and `chorvox animals import` / `helpfile build` run natively.
set(CHORVOX_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build
    CACHE PATH "The native build whose generated fonts and data files the page uses")
get_filename_component(NATIVE_DIR ${CHORVOX_NATIVE_BUILD} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
set(CHORVOX_PREBUILT_FONT_SOURCE ${NATIVE_DIR}/generated/fonts_data.cpp)
set(WEB_DATA_FILES ${NATIVE_DIR}/run/TIERE.DAT ${NATIVE_DIR}/run/CHORVOX.HLP)
foreach(file IN ITEMS ${CHORVOX_PREBUILT_FONT_SOURCE} ${WEB_DATA_FILES})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: build the native edition in ${NATIVE_DIR} first")
  endif()
endforeach()

# Emscripten's JavaScript optimizer needs acorn, which Debian installs outside node's path.
find_path(CHORVOX_NODE_MODULES acorn/package.json
          PATHS /usr/share/nodejs /usr/lib/nodejs /usr/local/lib/node_modules NO_CMAKE_FIND_ROOT_PATH
          DOC "The folder holding node's acorn module (Debian's node-acorn)")
if(NOT CHORVOX_NODE_MODULES)
  message(FATAL_ERROR "node's acorn module is missing: apt-get install node-acorn")
endif()

set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
find_package(Threads REQUIRED)
# The program ends its runs and reports file errors with exceptions.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# WebAssembly SIMD, with emscripten's SSE2 headers: the fast paths written for SSE2 (the
# response tables, the coupled iteration, the sweeps) run in the page too.
add_compile_options(-msimd128 -msse2)
add_link_options(-msimd128)

add_subdirectory(src)

# The threaded sweep serves the batch commands; the page draws its sweeps column by column.
get_target_property(COMPUTATIONS_SOURCES chorvox_computations SOURCES)
list(FILTER COMPUTATIONS_SOURCES EXCLUDE REGEX "sweep_parallel\\.cpp$")
set_property(TARGET chorvox_computations PROPERTY SOURCES ${COMPUTATIONS_SOURCES})

# The sweep's computation as WebAssembly for node, to hold against the native build of the
# same bench program (bench/bench_sweep_alone.cpp): node build-web/bench_sweep_alone.js FILE.
add_executable(bench_sweep_alone ${CMAKE_SOURCE_DIR}/bench/bench_sweep_alone.cpp)
target_link_libraries(bench_sweep_alone PRIVATE chorvox_computations chorvox_model)
target_link_options(bench_sweep_alone PRIVATE -O3 -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0
                    -sALLOW_MEMORY_GROWTH=1)
set_target_properties(bench_sweep_alone PROPERTIES SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set_property(TARGET bench_sweep_alone PROPERTY RULE_LAUNCH_LINK
             "${CMAKE_COMMAND} -E env NODE_PATH=${CHORVOX_NODE_MODULES}")
