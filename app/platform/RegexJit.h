#pragma once
// Whether Qt's regular expressions are compiled to machine code (PCRE2's
// JIT), set first thing in main, before any thread starts.
//
// Qt Core keeps the JIT's stack for each thread in a thread-local variable
// whose destructor runs when the thread ends. In the MinGW build that
// destructor faults (seen under Wine: a read of FFFFFFFFFFFFFFFF in
// pcre2_jit_stack_free_16 as a thread of the window program ended, and the
// window never came up); with the JIT off the variable is never made and
// the same expressions are matched by PCRE2's interpreter.
//
// One implementation per platform, chosen by CMake:
//   RegexJit_windows.cpp  the JIT off (QT_ENABLE_REGEXP_JIT=0, unless the user set it)
//   RegexJit_other.cpp    Qt's default

namespace lydrano::windows::RegexJit {

void configure();

} // namespace lydrano::windows::RegexJit
