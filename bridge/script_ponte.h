#pragma once

#include <QString>

namespace torvelina {

// The script placed in the system page before its own scripts run: it takes the web channel's
// transport for itself, hides Qt's objects from the page and defines the global `torvelina`,
// whose six operations return Promises. `segredo` marks its calls as coming from it.
QString script_ponte(const QString& segredo);

}  // namespace torvelina
