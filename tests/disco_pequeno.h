#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace torvelina::teste {

// A small file system (tmpfs of `megas` MiB) mounted on a fresh folder of its own for one test,
// and always unmounted when the object goes, also when the test fails. Mounting needs root (as
// in CI); `montado()` says whether it worked.
class DiscoPequeno {
  public:
    explicit DiscoPequeno(int megas) {
        ponto_ = QDir(raiz_.path()).filePath("disco");
        QDir().mkpath(ponto_);
        montado_ =
            QProcess::execute("mount", {"-t", "tmpfs", "-o", QStringLiteral("size=%1m").arg(megas),
                                        "tmpfs", ponto_}) == 0;
    }
    ~DiscoPequeno() {
        if (montado_) QProcess::execute("umount", {"-l", ponto_});
    }
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;

    bool montado() const { return montado_; }
    const QString& caminho() const { return ponto_; }

  private:
    QTemporaryDir raiz_;
    QString ponto_;
    bool montado_ = false;
};

}  // namespace torvelina::teste
