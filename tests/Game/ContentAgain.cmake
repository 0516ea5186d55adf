# Makes every generated file and both archives again in an empty folder and
# compares the archives with the ones the build made.
file(REMOVE_RECURSE ${OUT})
set(MAIN_PAK ${OUT}/main.pak)
set(LANG_PAK ${OUT}/lang.pak)
include(${MAKE_CONTENT_SCRIPT})
foreach(pair "${MAIN_PAK}|${BUILT_MAIN_PAK}" "${LANG_PAK}|${BUILT_LANG_PAK}")
  string(REPLACE "|" ";" files "${pair}")
  list(GET files 0 again)
  list(GET files 1 built)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${again} ${built}
    RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "'${again}' differs from the build's '${built}'")
  endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
message(STATUS "both archives made again are byte-identical")
