// Where the local channel between two starts lies on POSIX systems: in a folder that this user
// alone can reach.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>

#include "instance/canal_local.h"

namespace torvelina {
namespace {

mode_t modo(const QString& caminho) {
    struct stat info {};
    ::lstat(QFile::encodeName(caminho).constData(), &info);
    return info.st_mode & 0777;
}

TEST(CanalLocal, FicaNumaPastaSoDoUsuario) {
    QTemporaryDir sessao;
    const QByteArray antes = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", sessao.path().toUtf8());
    const QString privada = sessao.filePath(QStringLiteral("torvelina-%1").arg(::geteuid()));

    const QString nome = nome_do_canal("abc123");
    EXPECT_EQ(nome, privada + "/abc123");
    EXPECT_NE(nome_do_canal("def456"), nome);
    EXPECT_EQ(modo(privada), 0700u);

    // Opened to others in the meantime: closed again.
    ::chmod(QFile::encodeName(privada).constData(), 0777);
    EXPECT_EQ(nome_do_canal("abc123"), nome);
    EXPECT_EQ(modo(privada), 0700u);

    // A link in its place, or a folder of another user's, is not used.
    QDir(privada).removeRecursively();
    QDir().mkpath(sessao.filePath("outra"));
    ASSERT_TRUE(QFile::link(sessao.filePath("outra"), privada));
    EXPECT_THROW(nome_do_canal("abc123"), std::runtime_error);
    if (::geteuid() == 0) {
        QFile::remove(privada);
        QDir().mkpath(privada);
        ASSERT_EQ(::chown(QFile::encodeName(privada).constData(), 65534, 65534), 0);
        EXPECT_THROW(nome_do_canal("abc123"), std::runtime_error);
    }

    if (antes.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", antes);
}

}  // namespace
}  // namespace torvelina
