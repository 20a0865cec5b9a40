#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "instance/canal_local.h"

namespace torvelina {

namespace {

// A folder of this user's alone, mode 0700: the session's runtime folder when there is one
// (Linux), the temporary folder otherwise (per user on macOS, shared on Linux, hence the check).
QString pasta_privada() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::tempPath();
    const uid_t eu = ::geteuid();
    const QString pasta = QDir(base).filePath(QStringLiteral("torvelina-%1").arg(eu));
    const QByteArray caminho = QFile::encodeName(pasta);
    if (::mkdir(caminho.constData(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("não foi possível criar a pasta " + pasta.toStdString() + ": " +
                                 std::strerror(errno));
    struct stat info {};
    if (::lstat(caminho.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != eu)
        throw std::runtime_error("a pasta " + pasta.toStdString() + " não pertence a este usuário");
    if ((info.st_mode & 0777) != 0700 && ::chmod(caminho.constData(), 0700) != 0)
        throw std::runtime_error("não foi possível proteger a pasta " + pasta.toStdString() + ": " +
                                 std::strerror(errno));
    return pasta;
}

}  // namespace

QString nome_do_canal(const QString& chave) {
    return QDir(pasta_privada()).filePath(chave);
}

// Any process may raise its own window here.
void ceder_primeiro_plano(qint64) {}

}  // namespace torvelina
