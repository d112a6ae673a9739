// Every test program starts with the test's runtime folder (WYN_RUNTIME_DIR, a folder of the
// build) closed to others, whatever made it first: the test's own code may make folders in it
// before a program of the set looks at it.
#include <cstdlib>

#include "runtime_folder.h"

namespace {

const bool g_runtimeFolderMade = [] {
    const char* dir = std::getenv("WYN_RUNTIME_DIR");
    return dir && *dir && MakeRuntimeFolder(dir);
}();

}  // namespace
