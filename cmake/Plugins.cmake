# Plugins: libraries of our own (CMake MODULE libraries) that the program
# loads at their first use, so that a start maps only what its first paint
# needs: mnemova-speech.so (espeak-ng, ICU's language names, libpulse) and
# mnemova-charts.so (Qt Charts). The program looks for each beside itself, as
# in a build tree, then in MNEMOVA_PLUGIN_RELATIVE_DIR from its own folder,
# where an install puts them (lib/mnemova under the prefix).
# lib/mnemova rather than the multiarch folder: one place whatever the prefix,
# which the package's test and the README name.
include(GNUInstallDirs)
set(MNEMOVA_PLUGIN_INSTALL_DIR lib/mnemova)
file(RELATIVE_PATH MNEMOVA_PLUGIN_RELATIVE_DIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${MNEMOVA_PLUGIN_INSTALL_DIR})

# Makes `target`, a MODULE library, a plugin named `name` (the file is
# name.so): only its entry point is exported, so that nothing of its own
# meets the program's symbols, and the install carries it.
function(mnemova_plugin target name)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
                                             CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set_property(GLOBAL APPEND PROPERTY MNEMOVA_PLUGINS ${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${MNEMOVA_PLUGIN_INSTALL_DIR})
endfunction()

# Where a layer's loader looks: the plugin's file name and the installed
# folder relative to the program's, as `prefix`_PLUGIN_FILE and
# MNEMOVA_PLUGIN_RELATIVE_DIR.
function(mnemova_plugin_loader loader plugin prefix)
  target_compile_definitions(${loader} PRIVATE ${prefix}_PLUGIN_FILE="$<TARGET_FILE_NAME:${plugin}>"
                                               MNEMOVA_PLUGIN_RELATIVE_DIR="${MNEMOVA_PLUGIN_RELATIVE_DIR}")
  # Whatever links the loader gets the plugin built too.
  add_dependencies(${loader} ${plugin})
endfunction()

# Puts every plugin beside the program `target` (links to the built files),
# as the program finds them in a build tree. Called for each program that
# may load one: the program itself, tests and benchmarks.
function(mnemova_plugins_beside target)
  get_property(plugins GLOBAL PROPERTY MNEMOVA_PLUGINS)
  get_target_property(folder ${target} BINARY_DIR)
  file(RELATIVE_PATH where ${CMAKE_BINARY_DIR} ${folder})
  string(MAKE_C_IDENTIFIER "plugins_in_${where}" links)
  if(NOT TARGET ${links})
    set(outputs "")
    foreach(plugin IN LISTS plugins)
      get_target_property(name ${plugin} OUTPUT_NAME)
      set(link ${folder}/${name}${CMAKE_SHARED_MODULE_SUFFIX})
      add_custom_command(OUTPUT ${link}
                         COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${plugin}> ${link}
                         DEPENDS ${plugin} VERBATIM)
      list(APPEND outputs ${link})
    endforeach()
    add_custom_target(${links} DEPENDS ${outputs})
  endif()
  add_dependencies(${target} ${links})
endfunction()
