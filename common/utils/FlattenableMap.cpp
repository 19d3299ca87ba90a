// TypedValue and FlattenableMap.
#include <FlattenableMap.h>
