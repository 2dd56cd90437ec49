// Prints the path of the switcher API library as a program in its folder sees it.
#include "PlatformPaths.h"

#include <cstdio>

int main()
{
    std::printf("%s\n", Vyn::Platform::path(Vyn::Platform::Location::ApiBundle).c_str());
    return 0;
}
