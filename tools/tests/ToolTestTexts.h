// Map texts that the tool's tests share.
#pragma once

#include <string>

namespace rivo_tool_test {

// Every one of the ten types, a map array of two maps, one of which holds a
// map array of one map.
inline const char kAllTypes[] =
    "b=true@1986161774;"
    "f=1.5@1986423924;"
    "i=-7@1986621044;"
    "ia=[1,-2,3]@1634299508;"
    "l=-9007199254740993@1986817639;"
    "la=[5000000000,-1]@1634496103;"
    "m=[k=1@1986621044;s=x@1987277938\\n=[z=0@1986621044]@1634689642]@1634689642;"
    "s=cam 0@1987277938;"
    "sa=[a,b c]@1634956402;"
    "ua=[-1,7]@1635085422";

// Maps nested `depth` map arrays deep, the innermost holding z=1.
inline std::string nestedText(int depth) {
    std::string text = "z=1@1986621044";
    for (int i = 0; i < depth; ++i) text = "k=[" + text + "]@1634689642";
    return text;
}

}  // namespace rivo_tool_test
