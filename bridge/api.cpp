#include "bridge/api.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

#include "bridge/base64.h"
#include "bridge/endereco_externo.h"
#include "bridge/indice.h"
#include "core/arquivo_inteiro.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/na_interface.h"
#include "core/nome_arquivo.h"
#include "core/texto_externo.h"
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
    return "O arquivo " + texto_externo_visivel(existente) +
           " já existe e será APAGADO e trocado por uma cópia criada pelo " + APP_NOME +
           ".\n\nEste botão serve para SALVAR uma cópia, e não para importar planilhas. Para "
           "importar, use o botão Selecionar os arquivos, na tela Importar dados.\n\nDeseja "
           "mesmo apagar o arquivo antigo?";
}

// The name the save dialog offers: a plain one, never in a folder the page names, and never one
// that would run a program when opened (its extension goes; the user may still type anything).
QString nome_sugerido(const QString& proposto) {
    const QString nome = nome_arquivo_simples(proposto);
    if (!executa_programa(nome)) return nome;
    const QString sem_extensao = nome.left(nome.lastIndexOf('.'));
    return sem_extensao.isEmpty() ? nome_arquivo_simples({}) : sem_extensao;
}

// The characters of the page's arguments as they are held: texts by their length, lists and
// objects by their JSON text.
qint64 caracteres(const QJsonArray& argumentos) {
    qint64 soma = 0;
    for (const QJsonValue& a : argumentos) {
        if (a.isString())
            soma += a.toString().size();
        else if (a.isArray())
            soma += QJsonDocument(a.toArray()).toJson(QJsonDocument::Compact).size();
        else if (a.isObject())
            soma += QJsonDocument(a.toObject()).toJson(QJsonDocument::Compact).size();
    }
    return soma;
}

QString megabytes(qint64 bytes) {
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

}  // namespace

Api::Api(Janela janela, QObject* parent, LimitesPonte limites)
    : QObject(parent), janela_(std::move(janela)), limites_(limites) {
    // Calls must overlap: an open dialog or the 1.5 s of chamar_atencao hold only their own call.
    trabalhadores_.setMaxThreadCount(32);
}

Api::~Api() {
    // The Api goes with the window, so the program is closing: make sure every wait of a running
    // call ends (a dialog call waiting for this very thread would otherwise never return).
    if (trabalhadores_.activeThreadCount() > 0) pedir_encerramento();
    trabalhadores_.waitForDone();
}

qint64 Api::maximo_base64() const {
    return (limites_.arquivo + 2) / 3 * 4;
}

void Api::falhar_sem_lugar(qint64 total) const {
    falhar(QString("há arquivos demais esperando para serem salvos (%1 MB); espere os outros "
                   "terminarem e tente de novo")
               .arg(megabytes(total / 4 * 3)));
}

std::shared_ptr<const void> Api::reservar(qint64 tamanho) {
    qint64 antes = em_espera_.load();
    do {
        if (tamanho > limites_.em_espera - antes) falhar_sem_lugar(antes + tamanho);
    } while (!em_espera_.compare_exchange_weak(antes, antes + tamanho));
    return std::shared_ptr<const void>(nullptr,
                                       [this, tamanho](const void*) { em_espera_ -= tamanho; });
}

QString Api::salvar_arquivo(const QJsonValue& nome, const QJsonValue& conteudo_base64) {
    exigir_texto(nome, "o nome sugerido");
    const QString texto = exigir_texto(conteudo_base64, "o conteúdo em base64");
    const auto reserva = reservar(texto.size());
    return salvar(
        nome, texto.size(), [&] { return decodificar_base64(QStringView(texto)); }, fila_.entrar());
}

QString Api::salvar(const QJsonValue& nome_valor, qint64 tamanho_base64,
                    const std::function<QByteArray()>& decodificar,
                    const FilaDialogos::Senha& vez) {
    const QString nome = nome_sugerido(exigir_texto(nome_valor, "o nome sugerido"));
    // Before any dialog: the user is not asked where to put what cannot be saved.
    if (tamanho_base64 > maximo_base64())
        falhar(QString("o arquivo é grande demais para ser salvo pelo programa (mais de %1 MB; o "
                       "limite é %2 MB)")
                   .arg(megabytes(tamanho_base64 / 4 * 3), megabytes(limites_.arquivo)));

    fila_.esperar_vez(vez);
    const ArquivoEscolhido escolhido = janela_.dialogo_salvar(nome);
    const QString caminho = escolhido.caminho;
    if (caminho.isEmpty()) return "";

    // Asked once: by the dialog, or here for a file of another name.
    const QFileInfo existente(caminho);
    if (existente.exists() && !escolhido.substituicao_confirmada &&
        existente.fileName().toLower() != nome.toLower() &&
        !janela_.confirmar("Cuidado: arquivo será substituído",
                           mensagem_substituicao(existente.fileName())))
        return "";

    // Decoded before the file is touched: a bad payload leaves it as it was.
    const QByteArray dados = decodificar();
    gravar_arquivo_inteiro(caminho, dados, QDir::toNativeSeparators(caminho), "criar");
    return QDir::toNativeSeparators(caminho);
}

QJsonArray Api::escolher_planilhas() {
    return escolher_planilhas(fila_.entrar());
}

QJsonArray Api::escolher_planilhas(const FilaDialogos::Senha& vez) {
    std::uint64_t carga;
    {
        std::lock_guard trava(trava_planilhas_);
        carga = carga_das_planilhas_;
    }
    fila_.esperar_vez(vez);
    const QStringList escolhidos = janela_.dialogo_abrir(
        {"Planilhas (*.xlsx;*.xlsm;*.xls;*.csv;*.ods)", "Todos os arquivos (*.*)"});
    if (escolhidos.isEmpty()) return {};
    {
        std::lock_guard trava(trava_planilhas_);
        // The page that asked has gone meanwhile: the files are no one's to read.
        if (carga == carga_das_planilhas_) _planilhas = escolhidos;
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
        const bool trazida = janela_.chamar_atencao();
        esperar(std::chrono::milliseconds(1500));
        if (trazida) janela_.sempre_no_topo(false);
    } catch (...) {
    }
}

void Api::abrir_link(const QJsonValue& url, bool clicado) {
    if (!url.isString()) return;
    const std::optional<QUrl> externo = endereco_externo(url.toString());
    if (!externo) return;
    const QUrl endereco = *externo;

    // Waits for a question under way: the answer decides for this call too.
    std::lock_guard trava(trava_links_);
    if (links_da_carga_anterior_.exchange(false)) {
        links_abertos_ = links_sem_clique_ = 0;
        links_recusados_ = false;
    }
    if (links_recusados_) return;
    // No span of time: a page that opens one address every few seconds is asked about as one
    // that opens them all at once.
    const bool sem_clique_demais = !clicado && links_sem_clique_ >= LINKS_SEGUIDOS;
    if (sem_clique_demais || links_abertos_ >= LINKS_POR_CARGA) {
        const FilaDialogos::Senha vez = fila_.entrar();
        fila_.esperar_vez(vez);
        const QString quantos =
            sem_clique_demais
                ? QString("%1 endereços fora do programa sem um clique seu").arg(links_sem_clique_)
                : QString("%1 endereços fora do programa desde que foi aberta").arg(links_abertos_);
        const bool sim = janela_.confirmar(
            APP_NOME, QString("A página do sistema já abriu %1 e quer abrir mais um:\n\n%2\n\n"
                              "Permitir?")
                          .arg(quantos)
                          .arg(texto_externo_visivel(endereco.toDisplayString().left(300))));
        if (!sim) {
            links_recusados_ = true;
            return;
        }
        links_abertos_ = links_sem_clique_ = 0;
    }
    ++links_abertos_;
    if (!clicado) ++links_sem_clique_;
    // Handed to the system's handler as an address, never through a shell.
    na_interface([endereco] { QDesktopServices::openUrl(endereco); });
}

void Api::nova_carga() {
    links_da_carga_anterior_ = true;
}

void Api::esquecer_planilhas() {
    std::lock_guard trava(trava_planilhas_);
    _planilhas.clear();
    ++carga_das_planilhas_;
}

QJsonObject Api::versao() {
    return {{"app", versao_atual()}, {"programa", QString(VERSAO)}};
}

void Api::definir_guarda(std::function<bool(const QString&)> guarda) {
    guarda_ = std::move(guarda);
}

void Api::definir_clique(std::function<bool()> clique) {
    clique_ = std::move(clique);
}

void Api::receber_parte(const QString& segredo, double id, const QString& texto) {
    if (!guarda_ || !guarda_(segredo)) return;
    if (!carga_ || carga_->id != id) carga_.emplace().id = id;
    Carga& carga = *carga_;
    carga.tamanho += texto.size();
    // A content past the limit, or that the ceiling has no room for, is not kept: its call
    // fails, before any dialog, on its size.
    const bool sem_lugar =
        carga.tamanho > maximo_base64() || em_espera_ + carga.tamanho > limites_.em_espera;
    if (sem_lugar) {
        carga.ascii = QByteArray();
        carga.sem_lugar = true;
    }
    if (carga.fora_do_ascii || carga.interrompida || sem_lugar) return;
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
    Chamada chamada;
    if (carga_ && carga_->id == id) chamada.carga = std::move(carga_);
    carga_.reset();
    if (!guarda_ || !guarda_(segredo)) {
        emit resposta(id, false,
                      QString("chamada recusada: só a página do sistema pode usar a ponte"));
        return;
    }
    // The place in the line of dialogs is taken here, in the order the calls came; a save's
    // content counts towards the ceiling from here until its call ends.
    if (operacao == "salvar_arquivo" || operacao == "escolher_planilhas")
        chamada.vez = fila_.entrar();
    // The click that made this call, spent here, in the order the calls came.
    if (operacao == "abrir_link") chamada.clicada = clique_ && clique_();
    // Whatever the call brings counts until it ends, not only a save's content: a page could
    // otherwise pile up calls that wait for a dialog, each with a huge name.
    try {
        const std::optional<Carga>& carga = chamada.carga;
        // A content dropped for the ceiling fails on it, even once the others have ended: what
        // was dropped cannot be saved. One too large holds nothing, and fails on its size.
        if (carga && carga->sem_lugar && carga->tamanho <= maximo_base64())
            falhar_sem_lugar(em_espera_ + carga->tamanho);
        const qint64 conteudo = carga && carga->tamanho <= maximo_base64() ? carga->tamanho : 0;
        chamada.reserva = reservar(conteudo + caracteres(argumentos));
    } catch (const std::exception& e) {
        emit resposta(id, false, QString::fromUtf8(e.what()));
        return;
    }
    trabalhadores_.start([this, id, operacao, argumentos, chamada = std::move(chamada)] {
        try {
            emit resposta(id, true, executar(id, operacao, argumentos, chamada));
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
                       const Chamada& chamada) {
    const std::optional<Carga>& carga = chamada.carga;
    const auto arg = [&](qsizetype i) {
        return i < argumentos.size() ? argumentos[i] : QJsonValue(QJsonValue::Undefined);
    };
    const QVariant nulo = QVariant::fromValue(nullptr);
    if (operacao == "salvar_arquivo" && carga) {
        // Before any dialog: the document that asked is gone.
        if (carga->interrompida) falhar("o envio do conteúdo foi interrompido; tente de novo");
        return salvar(
            arg(0), carga->tamanho,
            [&] {
                if (carga->fora_do_ascii)
                    throw std::runtime_error("o conteúdo em base64 tem um caractere fora do ASCII");
                return decodificar_base64(QByteArrayView(carga->ascii));
            },
            chamada.vez);
    }
    if (operacao == "salvar_arquivo") {
        exigir_texto(arg(0), "o nome sugerido");
        const QString texto = exigir_texto(arg(1), "o conteúdo em base64");
        return salvar(
            arg(0), texto.size(), [&] { return decodificar_base64(QStringView(texto)); },
            chamada.vez);
    }
    if (operacao == "escolher_planilhas") return escolher_planilhas(chamada.vez).toVariantList();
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
    if (operacao == "abrir_link") return abrir_link(arg(0), chamada.clicada), nulo;
    if (operacao == "versao") return versao().toVariantMap();
    falhar("operação desconhecida: " + operacao);
}

}  // namespace torvelina
