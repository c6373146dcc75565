# A libFuzzer build (clang only): every target gets coverage instrumentation
# and the address and undefined-behaviour sanitizers; the fuzz targets
# themselves link libFuzzer's driver.
if(VLTCORE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VLTCORE_FUZZ needs clang and its libFuzzer: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  target_compile_options(vlt_build_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(vlt_build_flags INTERFACE -fsanitize=address,undefined)
endif()
