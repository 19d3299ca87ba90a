// How the stand-in's symbols stay apart from the platform's own libraries.
//
// The stand-in's types are declared in the inline namespace
// android::rivo_standin: code names them android::String8, android::sp<T>
// and so on, as on the platform, while their symbols
// (android::rivo_standin::String8::...) are the stand-in's own. So the
// stand-in and the platform's libutils can share a process without either
// binding to the other's definitions, and a program built against one does
// not link or load against the other.
//
// The log's C functions cannot take a namespace: their symbols are renamed
// here to rivo_standin_android_log_* (the source names stay
// __android_log_print and so on), for the same reasons. <android/log.h>
// includes this header; it works for C and C++.
#pragma once

#pragma redefine_extname __android_log_print rivo_standin_android_log_print
#pragma redefine_extname __android_log_write rivo_standin_android_log_write
#pragma redefine_extname __android_log_vprint rivo_standin_android_log_vprint
#pragma redefine_extname __android_log_assert rivo_standin_android_log_assert
#pragma redefine_extname __android_log_set_logger rivo_standin_android_log_set_logger
#pragma redefine_extname __android_log_stderr_logger rivo_standin_android_log_stderr_logger
