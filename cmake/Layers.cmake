# The layers of the app, bottom first: "folder=library". A folder's code includes only
# headers of its own folder and of the folders before it; a library links only libraries
# of the layers before it. Both rules are checked: the links when CMake configures, the
# includes on every build (target zarn_layer_check), so a step against the order fails.
set(ZARN_LAYERS
  platform=platform_core
  platform=platform_qt
  support=support
  crypto=crypto
  app=app
  account=account
  ui=ui
  net=net
  chat=chat
  screens=screens
  membership=membership
  ads=ads
  popups=popups
  signin=signin
  startup=startup)

# Configure time: every layer library links only layers below it.
function(zarn_check_layer_links)
  set(index 0)
  set(names "")
  foreach(entry IN LISTS ZARN_LAYERS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 1 lib)
    list(APPEND names ${lib})
    set(rank_${lib} ${index})
    math(EXPR index "${index} + 1")
  endforeach()
  foreach(lib IN LISTS names)
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(links ${lib} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(dep IN LISTS links)
      if(DEFINED rank_${dep} AND NOT rank_${dep} LESS rank_${lib})
        message(FATAL_ERROR "layer order: ${lib} links ${dep}, which does not lie below it (cmake/Layers.cmake)")
      endif()
    endforeach()
  endforeach()
endfunction()

# Build time: the include check over the source folders.
function(zarn_add_layer_check)
  add_custom_target(zarn_layer_check ALL
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} "-DLAYERS=${ZARN_LAYERS}"
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    COMMENT "Checking that includes follow the layer order"
    VERBATIM)
endfunction()
