# MS-DOS programs from Debian's GCC: 32-bit code run in real mode (-m16, so
# a 386 or later), no C library but the project's own runtime
# (platform/dos/runtime/), linked by ld with the project's linker scripts
# into .COM images.
#   cmake -S . -B build-dos --toolchain cmake/dos.cmake
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(DOS TRUE)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_LINKER ld)
set(CMAKE_OBJCOPY objcopy)

# Nothing in the code may need what DOS lacks: unwinding tables, thread-safe
# statics, position independence, a stack protector's guard. Each function
# and datum in its own section, so that the link keeps only what is called.
set(dos_flags "-m16 -march=i386 -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${dos_flags}")
set(CMAKE_CXX_FLAGS_INIT "${dos_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics -include ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/runtime/library_templates.h")
set(CMAKE_ASM_FLAGS_INIT "-m16")
# The smallest code in every build type (CMake's own -O2 or -O3 would
# follow these, so they are set whole): a program's code must fit one 64 KB
# segment, and its data, heap and stack another.
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_DEBUG "-Oz -g" CACHE STRING "")
  set(CMAKE_${lang}_FLAGS_RELEASE "-Oz -DNDEBUG" CACHE STRING "")
  set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-Oz -g -DNDEBUG" CACHE STRING "")
  set(CMAKE_${lang}_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "")
endforeach()

# The compiler's checks build libraries only: nothing links without the
# runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# A program is an ELF image first (the linker script of its kind comes with
# its link options), which objcopy turns into the DOS file.
set(CMAKE_CXX_LINK_EXECUTABLE
  "<CMAKE_LINKER> -m elf_i386 --gc-sections --no-warn-rwx-segments --no-check-sections <LINK_FLAGS> -o <TARGET> <OBJECTS> --start-group <LINK_LIBRARIES> --end-group")
set(CMAKE_C_LINK_EXECUTABLE "${CMAKE_CXX_LINK_EXECUTABLE}")
