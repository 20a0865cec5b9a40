#include "bridge/api.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

#include "bridge/base64.h"
#include "bridge/indice.h"
#include "core/arquivo_inteiro.h"
#include "core/contagem_recente.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/na_interface.h"
#include "versions/registro.h"

namespace torvelina {

namespace {

[[noreturn]] void falhar(const QString& descricao) {
    throw std::runtime_error(descricao.toStdString());
}

QString exigir_texto(const QJsonValue& valor, const char* o_que) {
    if (!valor.isString()) falhar(QString("%1 deve ser um texto").arg(o_que));
    return valor.toString();
}

QString mensagem_substituicao(const QString& existente) {
    return "O arquivo " + existente +
           " já existe e será APAGADO e trocado por uma cópia criada pelo " + APP_NOME +
           ".\n\nEste botão serve para SALVAR uma cópia, e não para importar planilhas. Para "
           "importar, use o botão Selecionar os arquivos, na tela Importar dados.\n\nDeseja "
           "mesmo apagar o arquivo antigo?";
}

}  // namespace

Api::Api(Janela janela, QObject* parent) : QObject(parent), janela_(std::move(janela)) {
    // Calls must overlap: an open dialog or the 1.5 s of chamar_atencao hold only their own call.
    trabalhadores_.setMaxThreadCount(32);
}

Api::~Api() {
    // The Api goes with the window, so the program is closing: make sure every wait of a running
    // call ends (a dialog call waiting for this very thread would otherwise never return).
    if (trabalhadores_.activeThreadCount() > 0) pedir_encerramento();
    trabalhadores_.waitForDone();
}

QString Api::salvar_arquivo(const QJsonValue& nome, const QJsonValue& conteudo_base64) {
    exigir_texto(nome, "o nome sugerido");
    const QString texto = exigir_texto(conteudo_base64, "o conteúdo em base64");
    return salvar(nome, [&] { return decodificar_base64(QStringView(texto)); });
}

QString Api::salvar(const QJsonValue& nome_valor, const std::function<QByteArray()>& decodificar) {
    const QString nome = exigir_texto(nome_valor, "o nome sugerido");

    const QString caminho = janela_.dialogo_salvar(nome);
    if (caminho.isEmpty()) return "";

    const QFileInfo existente(caminho);
    if (existente.exists() && existente.fileName().toLower() != nome.toLower() &&
        !janela_.confirmar("Cuidado: arquivo será substituído",
                           mensagem_substituicao(existente.fileName())))
        return "";

    // Decoded before the file is touched: a bad payload leaves it as it was.
    const QByteArray dados = decodificar();
    gravar_arquivo_inteiro(caminho, dados, QDir::toNativeSeparators(caminho), "criar");
    return QDir::toNativeSeparators(caminho);
}

QJsonArray Api::escolher_planilhas() {
    const QStringList escolhidos = janela_.dialogo_abrir(
        {"Planilhas (*.xlsx;*.xlsm;*.xls;*.csv;*.ods)", "Todos os arquivos (*.*)"});
    if (escolhidos.isEmpty()) return {};
    {
        std::lock_guard trava(trava_planilhas_);
        _planilhas = escolhidos;
    }
    QJsonArray arquivos;
    for (const QString& caminho : escolhidos) {
        const QFileInfo info(caminho);
        if (!info.isFile())
            falhar("não foi possível ler o tamanho de " + QDir::toNativeSeparators(caminho));
        arquivos.append(QJsonObject{{"nome", info.fileName()}, {"tamanho", info.size()}});
    }
    return arquivos;
}

QByteArray Api::ler_planilha(const QJsonValue& indice) {
    const qint64 posicao = ler_indice(indice);
    QString caminho;
    {
        std::lock_guard trava(trava_planilhas_);
        caminho = _planilhas.at(posicao_na_lista(posicao, _planilhas.size()));
    }
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        falhar("não foi possível abrir " + QDir::toNativeSeparators(caminho) + ": " +
               arquivo.errorString());
    const QByteArray dados = arquivo.readAll();
    if (arquivo.error() != QFileDevice::NoError)
        falhar("não foi possível ler " + QDir::toNativeSeparators(caminho) + ": " +
               arquivo.errorString());
    arquivo.close();
    return codificar_base64(dados);
}

void Api::chamar_atencao() {
    // Bringing the window forward is a courtesy: any failure, closing included, just ends it.
    try {
        janela_.restaurar_e_mostrar();
        janela_.sempre_no_topo(true);
        esperar(std::chrono::milliseconds(1500));
        janela_.sempre_no_topo(false);
    } catch (...) {
    }
}

void Api::abrir_link(const QJsonValue& url) {
    if (!url.isString()) return;
    const QString texto = url.toString();
    if (!texto.startsWith("https://") && !texto.startsWith("http://") &&
        !texto.startsWith("mailto:"))
        return;
    const QUrl endereco(texto);
    if (!endereco.isValid()) return;

    // Waits for a question under way: the answer decides for this call too.
    std::lock_guard trava(trava_links_);
    if (links_da_carga_anterior_.exchange(false)) {
        links_abertos_.clear();
        links_recusados_ = false;
    }
    if (links_recusados_) return;
    const auto agora = std::chrono::steady_clock::now();
    if (contar_no_intervalo(links_abertos_, agora, INTERVALO_LINKS) > LINKS_SEGUIDOS) {
        const bool sim = janela_.confirmar(
            APP_NOME, QString("A página do sistema já abriu %1 endereços fora do programa em "
                              "poucos segundos e quer abrir mais um:\n\n%2\n\nPermitir?")
                          .arg(LINKS_SEGUIDOS)
                          .arg(endereco.toDisplayString().left(300)));
        if (!sim) {
            links_recusados_ = true;
            return;
        }
        links_abertos_ = {agora};
    }
    // Handed to the system's handler as an address, never through a shell.
    na_interface([endereco] { QDesktopServices::openUrl(endereco); });
}

void Api::nova_carga() {
    links_da_carga_anterior_ = true;
}

QJsonObject Api::versao() {
    return {{"app", versao_atual()}, {"programa", QString(VERSAO)}};
}

void Api::definir_guarda(std::function<bool(const QString&)> guarda) {
    guarda_ = std::move(guarda);
}

void Api::receber_parte(const QString& segredo, double id, const QString& texto) {
    if (!guarda_ || !guarda_(segredo)) return;
    if (!carga_ || carga_->id != id) carga_.emplace().id = id;
    Carga& carga = *carga_;
    if (carga.fora_do_ascii || carga.interrompida) return;
    const auto* c = texto.utf16();
    if (std::any_of(c, c + texto.size(), [](char16_t u) { return u >= 128; })) {
        carga.fora_do_ascii = true;
        carga.ascii = QByteArray();
    } else {
        carga.ascii += texto.toLatin1();
    }
}

void Api::descartar_partes() {
    if (!carga_) return;
    // The mark stays: a reload may cut between the pieces and the call, which must not go
    // through with part of the content.
    carga_->ascii = QByteArray();
    carga_->interrompida = true;
}

qsizetype Api::bytes_em_espera() const {
    return carga_ ? carga_->ascii.capacity() : 0;
}

void Api::chamar(const QString& segredo, double id, const QString& operacao,
                 const QJsonArray& argumentos) {
    std::optional<Carga> carga;
    if (carga_ && carga_->id == id) carga = std::move(carga_);
    carga_.reset();
    if (!guarda_ || !guarda_(segredo)) {
        emit resposta(id, false,
                      QString("chamada recusada: só a página do sistema pode usar a ponte"));
        return;
    }
    trabalhadores_.start([this, id, operacao, argumentos, carga = std::move(carga)] {
        try {
            emit resposta(id, true, executar(id, operacao, argumentos, carga));
        } catch (const std::exception& e) {
            emit resposta(id, false, QString::fromUtf8(e.what()));
        } catch (...) {
            emit resposta(id, false, QString("falha desconhecida"));
        }
    });
}

// Results leave as plain variants, which the channel turns into the page's values (a QJsonValue
// inside a QVariant would reach the page as an empty list).
QVariant Api::executar(double id, const QString& operacao, const QJsonArray& argumentos,
                       const std::optional<Carga>& carga) {
    const auto arg = [&](qsizetype i) {
        return i < argumentos.size() ? argumentos[i] : QJsonValue(QJsonValue::Undefined);
    };
    const QVariant nulo = QVariant::fromValue(nullptr);
    if (operacao == "salvar_arquivo" && carga) {
        // Before any dialog: the document that asked is gone.
        if (carga->interrompida) falhar("o envio do conteúdo foi interrompido; tente de novo");
        return salvar(arg(0), [&] {
            if (carga->fora_do_ascii)
                throw std::runtime_error("o conteúdo em base64 tem um caractere fora do ASCII");
            return decodificar_base64(QByteArrayView(carga->ascii));
        });
    }
    if (operacao == "salvar_arquivo") return salvar_arquivo(arg(0), arg(1));
    if (operacao == "escolher_planilhas") return escolher_planilhas().toVariantList();
    if (operacao == "ler_planilha") {
        const QByteArray texto = ler_planilha(arg(0));
        if (texto.size() <= PEDACO) return QString::fromLatin1(texto);
        // Each piece is sent from the GUI thread before the next is made, so only one is in
        // flight on this side.
        for (qsizetype i = 0; i < texto.size(); i += PEDACO) {
            const QString pedaco = QString::fromLatin1(texto.mid(i, PEDACO));
            na_interface([&] { emit parte(id, pedaco); });
        }
        return QString();
    }
    if (operacao == "chamar_atencao") return chamar_atencao(), nulo;
    if (operacao == "abrir_link") return abrir_link(arg(0)), nulo;
    if (operacao == "versao") return versao().toVariantMap();
    falhar("operação desconhecida: " + operacao);
}

}  // namespace torvelina
