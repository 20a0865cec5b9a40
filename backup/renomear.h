#pragma once

#include <QString>
#include <optional>

namespace torvelina {

// Why the system refused to rename a folder, each told to the user in its own words.
enum class RecusaRenomear {
    EmUso,         // a program holds a file below it (Windows), or it is a mount point
    NaoPermitido,  // the user may not change it: no permission, protected, read-only disk
    Outra
};

// Renames the file or folder `de` to `para` (which must not exist) on the same disk, not yet
// forced to the disk. Null when renamed, else why the system refused. Never raises. Any thread.
std::optional<RecusaRenomear> renomear_no_disco(const QString& de, const QString& para);

}  // namespace torvelina
