# The shipped language files and flags (data/LANGUAGE, made by
# scripts/lang/make_languages.py) are copied into bin/LANGUAGE, so a build
# folder offers the same languages as an installed copy.
file(GLOB tessera_language_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/data/LANGUAGE/*.lng ${CMAKE_SOURCE_DIR}/data/LANGUAGE/*.bmp)
set(tessera_language_outputs)
foreach(source IN LISTS tessera_language_sources)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/LANGUAGE/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/LANGUAGE
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND tessera_language_outputs ${output})
endforeach()
add_custom_target(tessera_language_files ALL DEPENDS ${tessera_language_outputs})
