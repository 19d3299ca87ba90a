#include <CoreUtils.h>
