// What CHeaders.c, compiled as C, gives the C++ test.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// HAL_DATASPACE_V0_SRGB as C composes it from its fields; with `logAlso`
// set, also writes one warning line through the C macros of <log/log.h>.
uint32_t rivo_c_headers_srgb(int logAlso);

#ifdef __cplusplus
}
#endif
