#include <cerrno>
#include <cstdio>

#include <QFile>
#include <QFileInfo>

#include "backup/ligacoes.h"
#include "backup/renomear.h"

namespace torvelina {

std::optional<RecusaRenomear> renomear_no_disco(const QString& de, const QString& para) {
    // rename() would put a folder in place of an empty one: the name taken is refused instead.
    if (QFileInfo::exists(para) || e_ligacao(para)) return RecusaRenomear::Outra;
    if (std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0)
        return std::nullopt;
    switch (errno) {
        case EACCES:
        case EPERM:  // immutable (chattr +i), or a sticky folder of another user
        case EROFS:
            return RecusaRenomear::NaoPermitido;
        case EBUSY:
            return RecusaRenomear::EmUso;
        default:
            return RecusaRenomear::Outra;
    }
}

}  // namespace torvelina
