#include "reminder/Program.h"

#include <cstdio>

namespace reminder {

int ProgramEntry(int, char**)
{
    std::puts("Velmora: the windows are not built yet.");
    return 0;
}

} // namespace reminder
