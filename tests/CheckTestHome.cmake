# Fails unless HOME and the XDG folders of this process lie in the build's own test home.
foreach(_var HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME)
  string(FIND "$ENV{${_var}}/" "${Expected}/" _at)
  if(NOT _at EQUAL 0)
    message(FATAL_ERROR "${_var} is '$ENV{${_var}}', not within ${Expected}")
  endif()
endforeach()
message(STATUS "HOME and XDG folders lie within ${Expected}")
