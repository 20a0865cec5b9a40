#include "backup/esquecer_cache.h"

namespace torvelina {

// Windows and macOS drop a file's cached pages only for handles opened uncached, which the
// reading through Qt does not use: the check reads what the system holds.
void esquecer_cache(const QString&) {}

}  // namespace torvelina
