#pragma once

#include <QString>

namespace torvelina {

// Asks the system to forget what it holds in memory of the file `caminho`, already forced to the
// disk, so that the next reading of it comes from the disk itself (a check of what was written
// then checks the disk, not the memory). Silent where the system has no such request or refuses
// it: the reading is then from memory, still a check of the writing. Any thread.
void esquecer_cache(const QString& caminho);

}  // namespace torvelina
