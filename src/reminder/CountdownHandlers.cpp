#include "reminder/CountdownHandlers.h"

namespace reminder {

void OnCountdownClicked() {}

void OnCountdownWindowCreated() {}

void OnCountdownStartClicked() {}

void OnCountdownTopmostToggled() {}

void OnCountdownBackClicked() {}

void OnCountdownWindowDestroying() {}

void OnTimeUnitChanged() {}

} // namespace reminder
