#pragma once

#include <QString>

namespace torvelina {

// Where the file dialogs open: the user's documents, or the home folder when there is no such
// folder (a dialog would otherwise open in the program's working folder). Any thread.
QString pasta_documentos();

}  // namespace torvelina
