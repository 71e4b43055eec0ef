# One static library per layer folder. Sources are picked up by glob so a new
# unit needs no build edit; files under <layer>/ui/ belong to the GUI target.
function(orvandel_layer name)
  file(GLOB _src CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/*.cpp)
  set(_target orvandel_${name})
  if(_src)
    add_library(${_target} STATIC ${_src})
    target_include_directories(${_target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${_target} PUBLIC ${ARGN})
    orvandel_pch(${_target} Std)
    orvandel_unity(${_target})
  else()
    add_library(${_target} INTERFACE)
    target_include_directories(${_target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${_target} INTERFACE ${ARGN})
  endif()
endfunction()

# All non-GUI layers together, for the command-line tool, tests and benchmarks.
function(orvandel_link_all target)
  target_link_libraries(${target} PRIVATE orvandel_analysis orvandel_engine
    orvandel_marketdata orvandel_store orvandel_core)
endfunction()

# Precompiled headers: the standard headers are parsed once per build instead
# of once per source file. Qt's and GoogleTest's were tried and left out: their
# precompiled headers grow so large that loading one costs as much as it saves.
# The first target of a kind compiles the header; the others, built with the
# same options, use its result instead of compiling their own.
option(ORVANDEL_PCH "Use precompiled headers" ON)
function(orvandel_pch target kind)
  if(ORVANDEL_PCH)
    get_property(_owner GLOBAL PROPERTY ORVANDEL_PCH_${kind})
    if(_owner)
      target_precompile_headers(${target} REUSE_FROM ${_owner})
    else()
      target_precompile_headers(${target} PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h>")
      set_property(GLOBAL PROPERTY ORVANDEL_PCH_${kind} ${target})
    endif()
  endif()
endfunction()

# Unity builds: a target's sources compiled in batches, each batch one
# translation unit, so shared headers and templates are compiled once a batch.
option(ORVANDEL_UNITY "Compile each target's sources in batches" ON)
function(orvandel_unity target)
  if(ORVANDEL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()
