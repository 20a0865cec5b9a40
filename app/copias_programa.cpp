#include "app/copias_programa.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineView>

#include "app/aviso_programa.h"
#include "backup/arvore_arquivos.h"
#include "backup/copia_inicio.h"
#include "backup/copias_paradas.h"
#include "backup/decisoes_copia.h"
#include "backup/pergunta_pendente.h"
#include "backup/reparo_logs.h"
#include "backup/restauracao.h"
#include "backup/somas_copia.h"
#include "core/espaco_livre.h"
#include "core/identidade.h"
#include "core/linha_erro.h"
#include "core/pastas.h"

namespace torvelina {

namespace {

void dizer(const QString& linha) {
    escrever_linha_erro(linha);
}

// A restore the user accepted could not be asked of the next start (a full disk, say).
void avisar_restauracao_nao_pedida(const Copia& oferta, const QString& motivo) {
    mostrar_aviso(
        nullptr, motivo.left(1).toUpper() + motivo.mid(1) +
                     QStringLiteral(".\n\nNada foi restaurado: o Torvelina continua com os dados "
                                    "atuais. Para restaurar a cópia de %1, feche o Torvelina e use "
                                    "o programa “Restaurar dados do Torvelina”.")
                         .arg(data_e_hora(oferta.feita)));
}

}  // namespace

CopiaDeAbertura::CopiaDeAbertura(const QDateTime& agora) : agora_(agora) {
    const Pastas p = pastas();
    try {
        if (const auto restaurada = restaurar_pendente(p.PASTA, p.NAVEGADOR, agora, VERSAO))
            dizer(QStringLiteral("dados restaurados da cópia de ") +
                  restaurada->feita.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    } catch (const RestauracaoInacabada&) {
        throw;
    } catch (const std::exception& e) {
        dizer(QString::fromUtf8(e.what()));
        mostrar_aviso(nullptr, QString::fromUtf8(e.what()) +
                                   QStringLiteral("\n\nO programa será aberto com os dados "
                                                  "atuais. Você pode tentar de novo com o "
                                                  "programa “Restaurar dados do Torvelina”."));
    }
    // Before any engine opens them: a log damaged at its end is cut back so that what the page
    // writes from now on is kept.
    const ReparoLogs reparo = reparar_logs(p.PASTA, p.NAVEGADOR, agora);
    for (const QString& r : reparo.rasgados)
        dizer(QStringLiteral("gravação interrompida no armazenamento do navegador: ") + r);
    danos_logs_ = reparo.danos;
    fio_ = std::thread([this, p, agora] {
        // A copy not made is remembered, so that the user is told once it has gone on for days,
        // and the restore program says why.
        const auto nao_feita = [&](const QString& motivo, bool falta_espaco) {
            dizer(QStringLiteral("cópia dos dados não feita: ") + motivo);
            parada_ = anotar_copia_nao_feita(p.PASTA, agora, motivo, falta_espaco);
        };
        try {
            const CopiaDoInicio r = copiar_no_inicio(p.PASTA, p.NAVEGADOR, agora, VERSAO,
                                                     std::nullopt, [this] { lidos_.set_value(); });
            if (r.resultado == CopiaDoInicio::Resultado::SemEspaco)
                nao_feita(QStringLiteral("não há espaço livre suficiente no disco (a cópia precisa "
                                         "de %1 MB livres, e há %2 MB)")
                              .arg(megas_necessarios(r.tamanho, r.margem))
                              .arg(espaco_livre(pasta_copias(p.PASTA)) / (1024 * 1024)),
                          true);
            if (r.resultado == CopiaDoInicio::Resultado::Feita) esquecer_copias_paradas(p.PASTA);
            feita_ = r.copia;
            danos_tabelas_ = r.danos_tabelas;
        } catch (const std::exception& e) {
            nao_feita(QString::fromUtf8(e.what()), false);
        }
        // Posted under the lock: `quando_concluir(nullptr, {})` then waits for it, and the
        // context's going drops what was posted.
        const std::lock_guard trava(trava_);
        terminou_ = true;
        if (contexto_) QMetaObject::invokeMethod(contexto_, ao_terminar_, Qt::QueuedConnection);
    });
    // Should the thread not start, the exception leaves the constructor: the start fails.
}

CopiaDeAbertura::~CopiaDeAbertura() {
    if (fio_.joinable()) fio_.join();
}

void CopiaDeAbertura::esperar_leitura() {
    leitura_.wait();
}

std::optional<Copia> CopiaDeAbertura::concluir() {
    if (fio_.joinable()) fio_.join();
    return feita_;
}

bool CopiaDeAbertura::concluida() const {
    const std::lock_guard trava(trava_);
    return terminou_;
}

void CopiaDeAbertura::quando_concluir(QObject* contexto, std::function<void()> f) {
    const std::lock_guard trava(trava_);
    if (terminou_) {
        if (contexto) QMetaObject::invokeMethod(contexto, std::move(f), Qt::QueuedConnection);
        return;
    }
    contexto_ = contexto;
    ao_terminar_ = std::move(f);
}

void avisar_se_copias_paradas(QWebEngineView& vista, CopiaDeAbertura& copia) {
    // The copy goes on while the page loads: looked at once the page is there and it has ended.
    auto* espera = new QTimer(&vista);
    espera->setInterval(200);
    QObject::connect(&vista, &QWebEngineView::loadFinished, espera, qOverload<>(&QTimer::start));
    QObject::connect(espera, &QTimer::timeout, espera, [espera, &vista, &copia] {
        if (!copia.concluida()) return;
        delete espera;
        copia.concluir();
        if (!copia.parada_) return;
        const bool ha_copias = !listar_copias(pasta_copias(pastas().PASTA)).empty();
        if (avisar_copias_paradas(*copia.parada_, copia.agora_, ha_copias))
            mostrar_aviso(&vista, aviso_copias_paradas(*copia.parada_, ha_copias));
    });
}

QString pergunta_restaurar(const QDateTime& feita) {
    return QStringLiteral(
               "O Torvelina encontrou dados danificados e descartou parte do que estava "
               "guardado.\n\nHá uma cópia dos dados de %1 às %2. Restaurar essa cópia agora?\n\n"
               "O programa será fechado e aberto de novo. O que foi feito depois desse horário "
               "não está na cópia.")
        .arg(feita.toString(QStringLiteral("dd/MM/yyyy")), feita.toString(QStringLiteral("HH:mm")));
}

VigiaDanos::VigiaDanos(CopiaDeAbertura& copia) : logs_(pastas().NAVEGADOR), copia_(copia) {
    // A log changes several times as its database opens: read it once it has settled.
    espera_.setSingleShot(true);
    espera_.setInterval(300);
    connect(&espera_, &QTimer::timeout, this, &VigiaDanos::verificar);
    connect(&observador_, &QFileSystemWatcher::fileChanged, &espera_, qOverload<>(&QTimer::start));
    connect(&observador_, &QFileSystemWatcher::directoryChanged, &espera_,
            qOverload<>(&QTimer::start));
}

VigiaDanos::~VigiaDanos() {
    copia_.quando_concluir(nullptr, {});
}

void VigiaDanos::vigiar(Janela janela, std::function<void()> ao_aceitar) {
    janela_ = std::move(janela);
    ao_aceitar_ = std::move(ao_aceitar);
    acompanhar();
    copia_.quando_concluir(this, [this] { verificar(); });
}

// Watches the storage's folders (a database made during the run appears in one) and its logs.
void VigiaDanos::acompanhar() {
    const QString navegador = pastas().NAVEGADOR;
    QStringList caminhos{navegador};
    const QFileInfoList topo = QDir(navegador).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& pasta : topo) {
        if (refeita_pelo_motor(pasta.fileName())) continue;
        caminhos << pasta.absoluteFilePath();
        QDirIterator it(pasta.absoluteFilePath(), QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) caminhos << it.next();
    }
    for (const auto& [log, estado] : estado_dos_logs(navegador)) caminhos << log;
    const QStringList vigiados = observador_.files() + observador_.directories();
    QStringList novos;
    for (const QString& c : caminhos)
        if (!vigiados.contains(c) && QFileInfo::exists(c)) novos << c;
    if (!novos.isEmpty()) observador_.addPaths(novos);
}

void VigiaDanos::verificar() {
    if (perguntou_ || !janela_.responder) return;
    const Pastas p = pastas();
    QStringList danos = copia_.danos_logs() + logs_.danos();
    // Read once the copy has ended (it calls this then), never waited for here.
    if (copia_.concluida()) {
        copia_.concluir();
        danos += copia_.danos_tabelas();
    }
    for (const QString& d : pergunta_pendente(p.PASTA))
        if (!danos.contains(d)) danos << d;
    acompanhar();
    if (danos.isEmpty()) return;
    // Whatever its record says, the copy of this run holds the files the engine found.
    const std::optional<Copia> desta_execucao = copia_.concluir();
    std::vector<Copia> copias = listar_copias(pasta_copias(p.PASTA));
    if (desta_execucao)
        std::erase_if(copias, [&](const Copia& c) { return c.pasta == desta_execucao->pasta; });
    const Copia* pelo_registro = copia_a_oferecer(copias);
    if (dano_ja_recusado(danos, recusa_lembrada(p.PASTA),
                         pelo_registro ? QFileInfo(pelo_registro->pasta).fileName() : QString())) {
        // Watched on: new damage would still be told.
        if (!disse_recusado_)
            dizer(QStringLiteral("o navegador relata de novo o dano para o qual a restauração "
                                 "foi recusada; as cópias continuam valendo: ") +
                  danos.join(QStringLiteral("; ")));
        disse_recusado_ = true;
        return;
    }
    perguntou_ = true;
    dizer(QStringLiteral("o navegador descartou dados danificados: ") +
          danos.join(QStringLiteral("; ")));
    try {
        if (desta_execucao) marcar_danificada(*desta_execucao);
    } catch (const std::exception& e) {
        dizer(QString::fromUtf8(e.what()));
    }
    // Its content checked only now that it is to be offered, off the GUI thread: it reads the
    // whole copy, which may take seconds.
    conferencia_ = std::jthread([this, copias = std::move(copias), danos] {
        std::optional<Copia> oferta = oferta_conferida(copias);
        QMetaObject::invokeMethod(
            this, [this, oferta = std::move(oferta), danos] { perguntar(oferta, danos); },
            Qt::QueuedConnection);
    });
}

void VigiaDanos::perguntar(const std::optional<Copia>& oferta, const QStringList& danos) {
    const Pastas p = pastas();
    if (!oferta) {
        dizer(QStringLiteral("não há cópia anterior dos dados para oferecer"));
        esquecer_pergunta_pendente(p.PASTA);
        return;
    }
    bool aceitou = false;
    try {
        const std::optional<bool> resposta =
            janela_.responder(QString::fromUtf8(APP_NOME), pergunta_restaurar(oferta->feita));
        // Closed by the program's end or by its window's button, not answered: asked again at the
        // next start.
        if (!resposta) {
            dizer(
                QStringLiteral("a pergunta sobre os dados danificados ficou sem resposta; ela "
                               "será feita de novo na próxima vez"));
            lembrar_pergunta_pendente(p.PASTA, danos);
            return;
        }
        aceitou = *resposta;
        esquecer_pergunta_pendente(p.PASTA);
        if (!aceitou) {
            lembrar_recusa(p.PASTA, *oferta, danos);
            return;
        }
        pedir_restauracao(p.PASTA, *oferta);
    } catch (const std::exception& e) {
        dizer(QString::fromUtf8(e.what()));
        // The user said yes: closing now would open the same damaged data again, unsaid.
        if (aceitou) avisar_restauracao_nao_pedida(*oferta, QString::fromUtf8(e.what()));
        return;
    }
    if (ao_aceitar_) ao_aceitar_();
}

}  // namespace torvelina
