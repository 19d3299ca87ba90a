/* The platform's C headers, compiled as C: <android/log.h>, <log/log.h> and
 * <system/graphics.h> are C headers on the platform, and so in the stand-in. */
#define LOG_TAG "CHeaders"

#include <android/log.h>
#include <log/log.h>
#include <system/graphics.h>

#include "CHeaders.h"

uint32_t rivo_c_headers_srgb(int logAlso) {
    ALOGW_IF(logAlso, "C header check, dataspace %u", (unsigned)HAL_DATASPACE_V0_SRGB);
    LOG_ALWAYS_FATAL_IF(logAlso > 1, "never");
    return (uint32_t)(HAL_DATASPACE_STANDARD_BT709 | HAL_DATASPACE_TRANSFER_SRGB |
                      HAL_DATASPACE_RANGE_FULL);
}
