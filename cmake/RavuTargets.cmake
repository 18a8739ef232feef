# Shared target settings: one place for warnings and sanitizers.

if(RAVU_SANITIZE AND RAVU_TSAN)
  message(FATAL_ERROR "RAVU_SANITIZE and RAVU_TSAN cannot be combined: ThreadSanitizer runs alone")
endif()

function(ravu_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(RAVU_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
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
    # GCC warns that TSan does not model std::atomic_thread_fence, which Qt's generated QML cache
    # loaders use: left a warning, as it is Qt's code.
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer -Wno-error=tsan)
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
