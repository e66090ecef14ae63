/*
 * Tracks COM apartment entries per thread in a thread_local counter; only a thread's first entry
 * reports kComOk.
 */
#include "platform/ComApartment.h"

namespace platform {
namespace {

thread_local int entries = 0;

} // namespace

long EnterComApartment()
{
    return entries++ == 0 ? kComOk : kComAlreadyEntered;
}

void LeaveComApartment()
{
    if (entries > 0)
        --entries;
}

int ComApartmentCount()
{
    return entries;
}

} // namespace platform
