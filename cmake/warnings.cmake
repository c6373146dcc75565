# Project-wide compile settings applied to every target through one interface library.
add_library(vlt_build_flags INTERFACE)
target_compile_options(vlt_build_flags INTERFACE -Wall -Wextra)
if(VLTCORE_WERROR)
  target_compile_options(vlt_build_flags INTERFACE -Werror)
endif()
if(VLTCORE_SANITIZE)
  target_compile_options(vlt_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(vlt_build_flags INTERFACE -fsanitize=address,undefined)
endif()
# Results must not depend on how the compiler schedules arithmetic: no
# fused multiply-add where the source has a multiply and an add.
target_compile_options(vlt_build_flags INTERFACE -ffp-contract=off)
