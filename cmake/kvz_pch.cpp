// The owner of a precompiled header that the program's folders or tests
// reuse (kvz_precompile_qt in KvzHelpers.cmake); it compiles nothing else.
