# How each piece of the content is made, in one place: the build runs one
# step at a time, the repeatability test runs them all into a fresh folder.
#   cmake -DSTEP=<images|fonts|sounds|maps|main|lang|all> -DTOOLS=<folder of the tools>
#         -DCONTENT=<content folder> -DFACES=<DejaVu folder> -DOUT=<generated folder>
#         -DMAIN_PAK=<archive> -DLANG_PAK=<archive> -P make_content.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

function(step name)
  if(STEP STREQUAL name OR STEP STREQUAL "all")
    set(selected TRUE PARENT_SCOPE)
  else()
    set(selected FALSE PARENT_SCOPE)
  endif()
endfunction()

step(images)
if(selected)
  run(${TOOLS}/make_images ${OUT}/images)
endif()
# The fonts cover every character of the shipped texts.
step(fonts)
if(selected)
  run(${TOOLS}/make_fonts ${OUT}/fonts ${FACES} ${CONTENT}/main ${CONTENT}/lang)
endif()
step(sounds)
if(selected)
  run(${TOOLS}/make_sounds ${OUT}/sounds)
endif()
# The levels, from their layouts and the shipped block types. Leaks of the
# converter's game objects at its exit are of no concern to a build step.
step(maps)
if(selected)
  file(GLOB layouts ${CONTENT}/maps/*.txt)
  file(REMOVE_RECURSE ${OUT}/maps)
  run(${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
    ${TOOLS}/make_maps ${OUT}/maps ${CONTENT}/main ${layouts})
endif()
step(main)
if(selected)
  run(${TOOLS}/pack ${MAIN_PAK} ${CONTENT}/main ${OUT}/images ${OUT}/fonts ${OUT}/sounds ${OUT}/maps)
endif()
step(lang)
if(selected)
  run(${TOOLS}/pack ${LANG_PAK} ${CONTENT}/lang)
endif()
