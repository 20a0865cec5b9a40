#include "publisher/arquivo_novo.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <stdexcept>

#include "backup/disco.h"

namespace torvelina {

namespace {

std::runtime_error ja_existe(const QString& caminho) {
    return std::runtime_error(QDir::toNativeSeparators(caminho).toStdString() +
                              " já existe e não será substituído");
}

}  // namespace

void criar_arquivo_novo(const QString& caminho, QByteArrayView dados, bool so_o_dono) {
    if (QFile::exists(caminho)) throw ja_existe(caminho);
    const QString parcial = caminho + QStringLiteral(".parcial-") +
                            QString::number(QRandomGenerator::system()->generate64(), 36);
    QFile arquivo(parcial);
    const QIODevice::OpenMode modo = QIODevice::WriteOnly | QIODevice::NewOnly;
    const bool aberto = so_o_dono
                            ? arquivo.open(modo, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                            : arquivo.open(modo);
    const auto falhar = [&](const QString& motivo) {
        arquivo.close();
        QFile::remove(parcial);
        return std::runtime_error("não foi possível gravar " +
                                  QDir::toNativeSeparators(caminho).toStdString() + ": " +
                                  motivo.toStdString());
    };
    if (!aberto)
        throw std::runtime_error("não foi possível criar " +
                                 QDir::toNativeSeparators(caminho).toStdString() + ": " +
                                 arquivo.errorString().toStdString());
    if (arquivo.write(dados.data(), dados.size()) != dados.size() || !arquivo.flush())
        throw falhar(arquivo.errorString());
    arquivo.close();
    if (arquivo.error() != QFileDevice::NoError) throw falhar(arquivo.errorString());
    try {
        forcar_ao_disco(parcial);
    } catch (const std::exception& e) {
        throw falhar(QString::fromUtf8(e.what()));
    }
    // QFile::rename never replaces an existing file (renameat2 with RENAME_NOREPLACE, or
    // MoveFileEx without MOVEFILE_REPLACE_EXISTING).
    if (!arquivo.rename(caminho)) {
        const bool existe = QFile::exists(caminho);
        const QString motivo = arquivo.errorString();
        QFile::remove(parcial);
        if (existe) throw ja_existe(caminho);
        throw std::runtime_error("não foi possível gravar " +
                                 QDir::toNativeSeparators(caminho).toStdString() + ": " +
                                 motivo.toStdString());
    }
}

}  // namespace torvelina
