#pragma once

// The COM apartment of a thread is nothing but a count of its entries on that thread.
namespace platform {

constexpr long kComOk = 0;             // first entry on this thread
constexpr long kComAlreadyEntered = 1; // a further entry, counted

// Enters the calling thread's apartment once more and tells which entry it was.
long EnterComApartment();
// Leaves it once; leaving a thread that never entered changes nothing.
void LeaveComApartment();
// How many entries the calling thread holds.
int ComApartmentCount();

} // namespace platform
