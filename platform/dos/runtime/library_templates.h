// Included ahead of every C++ source of the DOS build: the library's
// templates (std::string and its allocator among them) are instantiated in
// the program's own objects, since the prebuilt library is protected-mode
// code that cannot be linked.
#pragma once
#include <bits/c++config.h>
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE 0
