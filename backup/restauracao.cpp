#include "backup/restauracao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "backup/arvore_arquivos.h"
#include "backup/copia_inicio.h"
#include "core/arquivo_inteiro.h"
#include "core/espaco_livre.h"

namespace torvelina {

namespace {

using json = nlohmann::ordered_json;

QString arquivo_pedido(const QString& pasta_dados) {
    return QDir(pasta_copias(pasta_dados)).filePath(QStringLiteral("restaurar.json"));
}

QString arquivo_recusa(const QString& pasta_dados) {
    return QDir(pasta_copias(pasta_dados)).filePath(QStringLiteral("recusada.json"));
}

// Writes {"copia": <copy's folder name>} to `caminho`.
void gravar_nome_copia(const QString& caminho, const Copia& copia, const QString& descricao) {
    json registro;
    registro["copia"] = QFileInfo(copia.pasta).fileName().toStdString();
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    gravar_arquivo_inteiro(caminho, QByteArray::fromStdString(registro.dump(2)), descricao);
}

// The copy's folder name in a file written by `gravar_nome_copia`; empty when there is none.
QString ler_nome_copia(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) return {};
    const json registro = json::parse(arquivo.read(1 << 16).toStdString(), nullptr, false);
    const auto it = registro.is_object() ? registro.find("copia") : registro.end();
    return it != registro.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                   : QString();
}

// A folder renamed on the same disk. A program that has just closed, or an antivirus scanner
// reading a new file, may still hold a file below it for a moment (Windows then refuses the
// rename): tried again for about 3 seconds.
bool renomear(const QString& de, const QString& para) {
    for (int tentativa = 0;; ++tentativa) {
        if (QDir().rename(de, para)) return true;
        if (tentativa == 30 || !QFileInfo::exists(de)) return false;
        QThread::msleep(100);
    }
}

[[noreturn]] void falhar(const std::string& motivo) {
    throw std::runtime_error("não foi possível restaurar a cópia: " + motivo);
}

}  // namespace

std::optional<Copia> restaurar_copia(const QString& pasta_dados, const QString& navegador,
                                     const Copia& copia, const QDateTime& agora,
                                     const QString& versao) {
    const QString copias = pasta_copias(pasta_dados);
    const QString novo = navegador + QStringLiteral(".restaurando");
    QDir(novo).removeRecursively();
    const qint64 tamanho = tamanho_arvore(copia.navegador());
    if (!sobraria_espaco(navegador, tamanho, MARGEM_COPIA))
        falhar("não há espaço livre suficiente no disco (é preciso deixar ao menos 1 GB livre)");
    try {
        copiar_arvore(copia.navegador(), novo);
        forcar_arvore_ao_disco(novo);
    } catch (const std::exception& e) {
        QDir(novo).removeRecursively();
        falhar(e.what());
    }

    std::optional<Copia> substituidos;
    if (QFileInfo(navegador).isDir()) {
        Copia s;
        s.pasta = QDir(copias).filePath(nome_livre(copias, agora, Copia::Tipo::Substituidos));
        s.feita = agora;
        s.versao = versao;
        s.tipo = Copia::Tipo::Substituidos;
        s.tamanho = tamanho_arvore(navegador);
        // The record first: once the storage is moved in, the set is listed and never
        // removed as unfinished.
        try {
            if (!QDir().mkpath(s.pasta)) falhar("não foi possível criar " + s.pasta.toStdString());
            so_do_usuario(copias);
            so_do_usuario(s.pasta);
            gravar_registro(s);
        } catch (const std::exception& e) {
            QDir(novo).removeRecursively();
            QDir(s.pasta).removeRecursively();
            falhar(e.what());
        }
        if (!renomear(navegador, s.navegador())) {
            QDir(novo).removeRecursively();
            QDir(s.pasta).removeRecursively();
            falhar(
                "os dados atuais não puderam ser guardados à parte (algum programa está com "
                "eles abertos?)");
        }
        substituidos = s;
    }
    if (!renomear(novo, navegador)) {
        // Put the current storage back where it was.
        if (substituidos && renomear(substituidos->navegador(), navegador))
            QDir(substituidos->pasta).removeRecursively();
        QDir(novo).removeRecursively();
        falhar("os arquivos da cópia não puderam ser postos no lugar dos dados atuais");
    }
    return substituidos;
}

void pedir_restauracao(const QString& pasta_dados, const Copia& copia) {
    gravar_nome_copia(arquivo_pedido(pasta_dados), copia,
                      QStringLiteral("o pedido de restauração"));
}

void lembrar_recusa(const QString& pasta_dados, const Copia& copia) {
    gravar_nome_copia(arquivo_recusa(pasta_dados), copia, QStringLiteral("a resposta recusada"));
}

bool recusada(const QString& pasta_dados, const Copia& copia) {
    return ler_nome_copia(arquivo_recusa(pasta_dados)) == QFileInfo(copia.pasta).fileName();
}

std::optional<Copia> restaurar_pendente(const QString& pasta_dados, const QString& navegador,
                                        const QDateTime& agora, const QString& versao) {
    // A restore cut off between its two renames: the copy's files were complete beside the
    // storage, and the replaced data are already listed.
    const QString novo = navegador + QStringLiteral(".restaurando");
    if (QFileInfo(novo).isDir()) {
        if (!QFileInfo::exists(navegador)) QDir().rename(novo, navegador);
        QDir(novo).removeRecursively();
    }
    const QString pedido = arquivo_pedido(pasta_dados);
    if (!QFileInfo::exists(pedido)) return std::nullopt;
    const QString nome = ler_nome_copia(pedido);
    QFile::remove(pedido);
    // Only a copy of the list, by its folder's name: the request never names another path.
    for (const Copia& c : listar_copias(pasta_copias(pasta_dados))) {
        if (nome.isEmpty() || QFileInfo(c.pasta).fileName() != nome) continue;
        restaurar_copia(pasta_dados, navegador, c, agora, versao);
        return c;
    }
    falhar("a cópia pedida não existe mais");
}

}  // namespace torvelina
