#include "backup/arvore_arquivos.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <stdexcept>

#include "backup/copiar_arquivo.h"
#include "backup/disco.h"

namespace torvelina {

namespace {

// Regular files and folders below `pasta` (no special files), with the caches at the top left
// out; `f` gets each one's path relative to `pasta` and its information. A link is followed:
// what it leads to is part of the storage for the engine (a folder moved to another disk and
// linked back). `quebrada`, when given, gets a link that leads nowhere (a disk unplugged, say).
template <typename F>
void percorrer(const QString& pasta, F&& f,
               const std::function<void(const QString&, const QFileInfo&)>& quebrada = {}) {
    const auto leva_a_nada = [](const QFileInfo& info) {
        return (info.isSymLink() || info.isJunction()) && !info.exists();
    };
    const QDir raiz(pasta);
    const QFileInfoList topo =
        raiz.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : topo) {
        if (item.isDir()) {
            if (refeita_pelo_motor(item.fileName())) continue;
            f(item.fileName(), item);
            QDirIterator it(item.absoluteFilePath(),
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
            while (it.hasNext()) {
                it.next();
                const QFileInfo info = it.fileInfo();
                if (leva_a_nada(info) && quebrada)
                    quebrada(raiz.relativeFilePath(info.absoluteFilePath()), info);
                if (!(info.isDir() || info.isFile())) continue;
                f(raiz.relativeFilePath(info.absoluteFilePath()), info);
            }
        } else if (item.isFile()) {
            f(item.fileName(), item);
        } else if (leva_a_nada(item) && quebrada) {
            quebrada(item.fileName(), item);
        }
    }
}

}  // namespace

bool refeita_pelo_motor(const QString& nome) {
    static const QStringList caches = {
        QStringLiteral("Cache"),       QStringLiteral("Code Cache"),
        QStringLiteral("GPUCache"),    QStringLiteral("blob_storage"),
        QStringLiteral("ShaderCache"), QStringLiteral("GrShaderCache"),
        QStringLiteral("DawnCache"),   QStringLiteral("GraphiteDawnCache"),
    };
    // Other engine versions name more shader caches the same way.
    return caches.contains(nome) || nome.endsWith(QStringLiteral("ShaderCache")) ||
           nome.endsWith(QStringLiteral("DawnCache"));
}

QStringList arquivos_dos_bancos(const QString& navegador, const QStringList& nomes) {
    QStringList arquivos;
    const QFileInfoList topo = QDir(navegador).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& pasta : topo) {
        if (refeita_pelo_motor(pasta.fileName())) continue;
        QDirIterator it(pasta.absoluteFilePath(), nomes, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) arquivos << it.next();
    }
    return arquivos;
}

Medida medir_arvore(const QString& pasta) {
    Medida m;
    percorrer(pasta, [&](const QString&, const QFileInfo& info) {
        if (!info.isFile()) return;
        m.bytes += info.size();
        ++m.arquivos;
    });
    return m;
}

qint64 tamanho_arvore(const QString& pasta) {
    return medir_arvore(pasta).bytes;
}

void percorrer_copiaveis(const QString& pasta,
                         const std::function<void(const QString&, const QFileInfo&)>& f) {
    percorrer(pasta, f, [&](const QString& relativo, const QFileInfo& info) {
        // Left out, the copy would look whole and not be.
        throw std::runtime_error(QDir(pasta).filePath(relativo).toStdString() +
                                 " é um atalho para " + info.symLinkTarget().toStdString() +
                                 ", que não existe ou não pode ser lido (um disco desconectado?)");
    });
}

void copiar_arvore(const QString& origem, const QString& destino) {
    const QDir para(destino);
    if (!QDir().mkpath(destino))
        throw std::runtime_error("não foi possível criar " + destino.toStdString());
    percorrer_copiaveis(origem, [&](const QString& relativo, const QFileInfo& info) {
        const QString alvo = para.filePath(relativo);
        if (info.isDir()) {
            if (!QDir().mkpath(alvo))
                throw std::runtime_error("não foi possível criar " + alvo.toStdString());
        } else {
            copiar_arquivo(info.absoluteFilePath(), alvo);
        }
    });
}

void percorrer_arquivos(const QString& pasta,
                        const std::function<void(const QString&, const QFileInfo&)>& f) {
    percorrer(pasta, [&](const QString& relativo, const QFileInfo& info) {
        if (info.isFile()) f(relativo, info);
    });
}

void forcar_arvore_ao_disco(const QString& pasta) {
    // The folders too: a file forced to the disk is lost with its name if its folder is not.
    for (QDirIterator it(pasta,
                         QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden |
                             QDir::System | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString caminho = it.next();
        if (it.fileInfo().isDir())
            forcar_pasta_ao_disco(caminho);
        else
            forcar_ao_disco(caminho);
    }
    forcar_pasta_ao_disco(pasta);
}

void so_do_usuario(const QString& pasta) {
    QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                     QFileDevice::WriteUser | QFileDevice::ExeUser);
}

}  // namespace torvelina
