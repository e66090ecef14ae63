#include "reminder/RecordsHandlers.h"

namespace reminder {

void OnSaveRecordsClicked() {}

void OnLoadRecordsClicked() {}

} // namespace reminder
