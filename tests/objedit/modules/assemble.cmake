# extmend's test modules, assembled from their sources here with NASM's OMF
# output: every build that tests extmend takes the same list from here.
#   assemble_extmend_modules(TARGET DIR) adds TARGET (built with ALL),
#   which puts DIR/NAME.obj for each module.
find_program(NASM nasm REQUIRED)
set(extmend_module_sources ${CMAKE_CURRENT_LIST_DIR})
function(assemble_extmend_modules target module_dir)
  set(modules)
  foreach(source externs_and_publics long_names sjis_names big32)
    set(obj ${module_dir}/${source}.obj)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${module_dir}
      COMMAND ${NASM} -f obj -o ${obj} ${source}.asm
      WORKING_DIRECTORY ${extmend_module_sources}
      DEPENDS ${extmend_module_sources}/${source}.asm
      COMMENT "Assembling ${source}.asm")
    list(APPEND modules ${obj})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${modules})
endfunction()
