// CoreUtils is built from one file per group: CoreUtilsExtras.cpp,
// CoreUtilsNames.cpp, CoreUtilsDataspace.cpp, CoreUtilsText.cpp and
// CoreUtilsFiles.cpp.
#include <CoreUtils.h>
