#pragma once

#include <QFileDevice>
#include <QString>
#include <QtGlobal>
#include <stdexcept>

namespace torvelina {

// Below this much free space on the data folder's disk the user is told: the web engine drops
// what it cannot write.
inline constexpr qint64 LIVRE_MINIMO_AVISO = qint64(300) * 1024 * 1024;

// Bytes this user may still write on the disk that holds `caminho`, a file or folder that need
// not exist yet (its nearest existing folder is measured), from Qt's own figure; -1 when the
// system gives none. Any thread.
qint64 espaco_livre(const QString& caminho);

// The one rule for every large write of ours: true when writing `a_gravar` more bytes on the
// disk that holds `caminho` would still leave at least `margem` bytes free. An unknown free space
// counts as enough, so a system that gives no figure never blocks a write. Any thread.
bool sobraria_espaco(const QString& caminho, qint64 a_gravar, qint64 margem);

// The rule itself, over `livre` bytes free (negative: unknown, which counts as enough): whether
// `livre` - `a_gravar` >= `margem`, for any values without overflow (a size a server announces
// near the 64-bit limit is simply too large); negative `a_gravar` and `margem` count as 0. Pure.
bool sobraria(qint64 livre, qint64 a_gravar, qint64 margem);

// `a_gravar` plus `margem` in MiB, rounded up, as the messages show what a write needs: exact for
// any values (negative ones count as 0), never overflowing. Pure.
qint64 megas_necessarios(qint64 a_gravar, qint64 margem);

// A write failed because the disk had no room left: its description is Portuguese and says so, so
// that the user is told to free space.
struct DiscoCheio : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whether the disk that holds `caminho` has fewer than `a_gravar` bytes free (at least 1 byte is
// asked): after a write failed, whether it failed for lack of room. A disk whose free space the
// system does not give is never full. Any thread.
bool disco_cheio(const QString& caminho, qint64 a_gravar);

// Why a write of `a_gravar` bytes into the file `f` failed, in words: "disco cheio" when the disk
// that holds it has fewer bytes free (the system's own description of a full disk may read
// "Unknown error"), the system's description otherwise. Any thread.
QString motivo_falha_gravacao(const QFileDevice& f, qint64 a_gravar);

}  // namespace torvelina
