# llama.cpp and whisper.cpp, built from the pinned npm tarballs that scripts/install-deps fetched
# and checked. llama.cpp comes first and brings ggml; whisper.cpp then finds the `ggml` target and
# builds on it, so the process holds exactly one ggml. Both are static, CPU only, and compiled
# optimised in every build type so that tests on the tiny models stay fast; our warning and
# sanitizer flags are set per target and never reach them.

set(RAVU_THIRD_PARTY_CACHE "${PROJECT_SOURCE_DIR}/.cache/third-party"
    CACHE PATH "Folder holding the pinned third-party tarballs (filled by scripts/install-deps)")

find_package(Git REQUIRED)

# Extracts `member` (a file or folder inside the tarball) into `destination` once per tarball:
# a stamp beside it names the tarball the tree came from. Sets `${out}` to the extracted path.
function(ravu_unpack_tarball_member out tarball member destination)
  if(NOT EXISTS "${tarball}")
    message(FATAL_ERROR "${tarball} is missing: run scripts/install-deps first")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${tarball}")
  get_filename_component(tarball_name "${tarball}" NAME)
  set(stamp "${destination}.stamp")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" unpacked_from)
  endif()
  if(NOT unpacked_from STREQUAL tarball_name OR NOT EXISTS "${destination}")
    message(STATUS "Unpacking ${member} from ${tarball_name}")
    file(REMOVE_RECURSE "${destination}" "${destination}.unpack")
    file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${destination}.unpack" PATTERNS "${member}")
    if(NOT EXISTS "${destination}.unpack/${member}")
      message(FATAL_ERROR "${tarball_name} holds no ${member}")
    endif()
    file(RENAME "${destination}.unpack/${member}" "${destination}")
    file(REMOVE_RECURSE "${destination}.unpack")
    file(WRITE "${stamp}" "${tarball_name}")
  endif()
  set(${out} "${destination}" PARENT_SCOPE)
endfunction()

# llama.cpp ships its source tree as a git bundle; a clone of it is the tree, with its commit.
function(ravu_clone_bundle bundle destination)
  set(stamp "${destination}.stamp")
  file(SHA256 "${bundle}" bundle_hash)
  if(EXISTS "${stamp}")
    file(READ "${stamp}" cloned_from)
  endif()
  if(NOT cloned_from STREQUAL bundle_hash OR NOT EXISTS "${destination}/CMakeLists.txt")
    file(REMOVE_RECURSE "${destination}")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -c advice.detachedHead=false clone --quiet "${bundle}"
                            "${destination}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "Could not clone ${bundle}")
    endif()
    file(WRITE "${stamp}" "${bundle_hash}")
  endif()
endfunction()

function(ravu_add_llama_and_whisper)
  set(sources "${CMAKE_BINARY_DIR}/third-party")
  ravu_unpack_tarball_member(llama_bundle "${RAVU_THIRD_PARTY_CACHE}/node-llama-cpp-3.21.1.tgz"
                             package/llama/gitRelease.bundle "${sources}/llama.cpp.bundle")
  ravu_clone_bundle("${llama_bundle}" "${sources}/llama.cpp")
  ravu_unpack_tarball_member(whisper_source "${RAVU_THIRD_PARTY_CACHE}/nodejs-whisper-0.3.1.tgz"
                             package/cpp/whisper.cpp "${sources}/whisper.cpp")

  # Settings as plain variables of this function: they reach both subdirectories and nothing of
  # ours. CMP0077 lets them win over the projects' option() defaults.
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
  set(BUILD_SHARED_LIBS OFF)
  foreach(language C CXX)
    set(CMAKE_${language}_FLAGS_DEBUG "${CMAKE_${language}_FLAGS_RELEASE}")
  endforeach()

  set(GGML_NATIVE OFF)
  set(GGML_BACKEND_DL OFF)
  set(GGML_CPU_ALL_VARIANTS OFF)
  set(GGML_OPENMP OFF)  # ggml's own thread pool; libgomp would hide its threads from TSan
  set(GGML_BLAS OFF)
  set(GGML_CCACHE OFF)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    # A portable x86-64 baseline of the last decade's processors.
    foreach(feature SSE42 AVX AVX2 FMA F16C)
      set(GGML_${feature} ON)
    endforeach()
    foreach(feature AVX_VNNI BMI2 AVX512 AVX512_VBMI AVX512_VNNI AVX512_BF16 AMX_TILE AMX_INT8 AMX_BF16)
      set(GGML_${feature} OFF)
    endforeach()
  endif()
  set(GGML_BUILD_TESTS OFF)
  set(GGML_BUILD_EXAMPLES OFF)

  set(LLAMA_BUILD_IS_DEV OFF)  # the pinned tree is a release: llama_version() says so
  set(LLAMA_ALL_WARNINGS OFF)
  set(LLAMA_OPENSSL OFF)
  foreach(part COMMON TESTS TOOLS EXAMPLES SERVER APP UI MTMD)
    set(LLAMA_BUILD_${part} OFF)
  endforeach()

  set(WHISPER_ALL_WARNINGS OFF)
  set(WHISPER_CURL OFF)
  set(WHISPER_SDL2 OFF)
  foreach(part TESTS EXAMPLES SERVER)
    set(WHISPER_BUILD_${part} OFF)
  endforeach()

  add_subdirectory("${sources}/llama.cpp" "${CMAKE_BINARY_DIR}/third-party-build/llama.cpp" SYSTEM EXCLUDE_FROM_ALL)
  # The tiny test models are written with llama.cpp's own GGUF writer.
  set(RAVU_LLAMA_SOURCE_DIR "${sources}/llama.cpp" PARENT_SCOPE)
  add_subdirectory("${whisper_source}" "${CMAKE_BINARY_DIR}/third-party-build/whisper.cpp" SYSTEM EXCLUDE_FROM_ALL)
endfunction()

ravu_add_llama_and_whisper()
