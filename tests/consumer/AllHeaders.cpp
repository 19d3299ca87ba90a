// Every public header of the installed library, and every platform header it
// installs beside them, compiled in one unit. The consumer builds this with
// the platform's native-code flags (-fno-exceptions -fno-rtti) and -Werror:
// none of them may need exceptions, RTTI or give a warning.
#include <CoreUtils.h>
#include <FlattenableMap.h>
#include <TypedValue.h>
#include <binder/Parcel.h>
#include <media/stagefright/foundation/AString.h>

// The platform's own headers in a build against the installed libutils and
// liblog; the stand-in's otherwise (installed with the library).
#include <android/log.h>
#include <log/log.h>
#include <system/graphics.h>
#include <utils/Errors.h>
#include <utils/KeyedVector.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String16.h>
#include <utils/String8.h>
#include <utils/StrongPointer.h>
