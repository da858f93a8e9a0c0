# The hardening every program, library and test of the build gets, as
# Debian builds its packages with DEB_BUILD_MAINT_OPTIONS=hardening=+all:
#
#   Linux   position-independent executables, -D_FORTIFY_SOURCE=3, the
#           strong stack protector, stack clash protection, control-flow
#           protection (IBT and shadow stacks), format-string warnings as
#           errors, and a relocation table made read-only after start-up
#           (-z relro -z now, which resolves every symbol at start)
#   Windows what MinGW-w64 offers: ASLR with 64-bit entropy
#           (--dynamicbase --high-entropy-va), a non-executable stack and
#           heap (--nxcompat), the strong stack protector and
#           _FORTIFY_SOURCE=2, on its libssp (linked in)
#
# A toolchain whose target has none of these sets HARDENING OFF; it is off
# by default on any system but Linux and Windows.
#
# The sanitizer and fuzz builds leave _FORTIFY_SOURCE out (their own checks
# of every access replace it, and its _chk calls would bypass them), and so
# does a Debug build, which does not optimise and so has no object sizes to
# check against. HARDENING_FORTIFY says which builds have it, for the test
# that checks the programs (tests/hardening).
if(CMAKE_SYSTEM_NAME MATCHES "^(Linux|Windows)$")
  set(hardening_default ON)
else()
  set(hardening_default OFF)
endif()
option(HARDENING "Build hardened programs (PIE, fortify, stack protector, RELRO, ASLR)" ${hardening_default})

set(HARDENING_FORTIFY OFF)
if(HARDENING AND NOT SANITIZE AND NOT FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(HARDENING_FORTIFY ON)
endif()

if(HARDENING)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  if(WIN32)
    if(HARDENING_FORTIFY)
      add_compile_definitions(_FORTIFY_SOURCE=2)
    endif()
    # At the link the stack protector brings libssp, where the checks of
    # the fortified calls are too.
    add_link_options(-Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat -fstack-protector-strong)
  else()
    if(HARDENING_FORTIFY)
      # -U first: a compiler that defines its own level would warn.
      add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
    endif()
    add_compile_options(-fstack-clash-protection -fcf-protection)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES C CXX)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
endif()
