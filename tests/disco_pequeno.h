#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QString>
#include <QTemporaryDir>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace torvelina::teste {

// A small file system of `megabytes` (tmpfs) mounted on a fresh folder under a temporary folder,
// unmounted when it goes, also when the test fails. Needs root (as the CI runs): `montado()`
// says whether it could be made.
class DiscoPequeno {
  public:
    explicit DiscoPequeno(int megabytes) {
        if (!raiz_.isValid()) return;
#ifdef Q_OS_UNIX
        if (::geteuid() != 0) return;
#endif
        ponto_ = raiz_.filePath("disco");
        QDir().mkpath(ponto_);
        montado_ =
            QProcess::execute("mount", {"-t", "tmpfs", "-o", QString("size=%1m").arg(megabytes),
                                        "tmpfs", ponto_}) == 0;
    }
    ~DiscoPequeno() {
        if (!montado_) return;
        // The web engine keeps some of its files open until the process ends (its disk cache,
        // say): the mount then leaves the tree at once and goes with the last of them.
        QProcess umount;
        umount.setStandardErrorFile(QProcess::nullDevice());
        umount.start("umount", {ponto_});
        if (umount.waitForFinished() && umount.exitStatus() == QProcess::NormalExit &&
            umount.exitCode() == 0)
            return;
        QProcess::execute("umount", {"-l", ponto_});
    }
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;

    bool montado() const {
        return montado_;
    }
    QString caminho(const QString& nome = {}) const {
        return nome.isEmpty() ? ponto_ : QDir(ponto_).filePath(nome);
    }
    qint64 livre() const {
        return QStorageInfo(ponto_).bytesAvailable();
    }

    // Writes a file of zeros so that about `sobrar` bytes stay free; raises when it cannot.
    void encher_ate_sobrar(qint64 sobrar) {
        QFile enchimento(caminho(QString("enchimento%1").arg(enchimentos_++)));
        if (!enchimento.open(QIODevice::WriteOnly))
            throw std::runtime_error("não foi possível encher o disco de teste");
        const QByteArray zeros(1 << 20, '\0');
        for (qint64 falta = livre() - sobrar; falta > 0; falta -= zeros.size())
            if (enchimento.write(zeros.constData(), std::min<qint64>(falta, zeros.size())) < 0)
                throw std::runtime_error("não foi possível encher o disco de teste");
        enchimento.close();
    }

  private:
    QTemporaryDir raiz_;
    QString ponto_;
    bool montado_ = false;
    int enchimentos_ = 0;
};

}  // namespace torvelina::teste
