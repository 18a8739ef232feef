# Shared target settings: one place for warnings and sanitizers.

if(RAVU_SANITIZE AND RAVU_TSAN)
  message(FATAL_ERROR "RAVU_SANITIZE and RAVU_TSAN cannot be combined: ThreadSanitizer runs alone")
endif()

# Warnings alone, for build-time tools: they run while building, where no sanitizer options or
# suppressions are set, so Qt's own uninstrumented threads would fail the build under TSan.
function(ravu_tool_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(RAVU_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(ravu_target_defaults target)
  ravu_tool_defaults(${target})
  if(RAVU_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(RAVU_FUZZ)
    # Coverage feedback for libFuzzer in every library; the fuzz targets link the fuzzer itself.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(RAVU_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# A library made of every source below `dir`. Qt-based libraries pass QT to get automoc and
# QT_NO_KEYWORDS.
function(ravu_add_library name dir)
  cmake_parse_arguments(ARG "QT" "" "" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  ravu_target_defaults(${name})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS)
  endif()
endfunction()
