#include "reminder/ScanHandlers.h"

namespace reminder {

void OnStartClicked() {}

void OnStopOrContinueClicked() {}

void OnTrayStopOrContinue() {}

void StopScanWorkers() {}

} // namespace reminder
