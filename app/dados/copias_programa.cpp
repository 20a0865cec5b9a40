#include "app/dados/copias_programa.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineView>
#include <algorithm>
#include <memory>

#include "app/janela/aviso_programa.h"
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

CopiasDaExecucao::CopiasDaExecucao(std::function<QDateTime()> relogio,
                                   const std::function<void()>& preparar)
    : relogio_(std::move(relogio)) {
    const Pastas p = pastas();
    const QDateTime agora = relogio_();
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
    connect(&relogio_copias_, &QTimer::timeout, this, &CopiasDaExecucao::olhar_relogio);
    // Before any engine opens them: a log damaged at its end is cut back so that what the page
    // writes from now on is kept.
    const ReparoLogs reparo = reparar_logs(p.PASTA, p.NAVEGADOR, agora);
    for (const QString& r : reparo.rasgados)
        dizer(QStringLiteral("gravação interrompida no armazenamento do navegador: ") + r);
    // Records in an earlier block that the engine would drop without a word, read before it
    // opens the logs (it may turn them into tables then).
    danos_logs_ = reparo.danos;
    if (preparar) preparar();
    copiar(agora, [this] { retratado_.set_value(); });
}

void CopiasDaExecucao::esperar_retrato() {
    retrato_.wait();
}

CopiasDaExecucao::~CopiasDaExecucao() {
    if (fio_.joinable()) fio_.join();
}

void CopiasDaExecucao::comecar(std::chrono::milliseconds intervalo) {
    relogio_copias_.start(intervalo);
}

void CopiasDaExecucao::olhar_relogio() {
    if (em_curso()) return;
    const QDateTime agora = relogio_();
    const QDate hoje = agora.toLocalTime().date();
    if (parada_) {
        // A copy not made is tried again an hour later, or on another day.
        if (agora >= ultima_tentativa_ && agora < ultima_tentativa_.addSecs(3600) &&
            hoje == ultima_tentativa_.toLocalTime().date())
            return;
    } else if (dia_feito_ == hoje) {
        return;
    }
    copiar(agora);
}

void CopiasDaExecucao::copiar(const QDateTime& agora, std::function<void()> retratado) {
    ultima_tentativa_ = agora;
    const Pastas p = pastas();
    fio_ = std::thread([this, p, agora, retratado = std::move(retratado)] {
        Resultado r;
        // A copy not made is remembered, so that the user is told once it has gone on for days,
        // and the restore program says why.
        const auto nao_feita = [&](const QString& motivo, bool falta_espaco) {
            dizer(QStringLiteral("cópia dos dados não feita: ") + motivo);
            r.parada = anotar_copia_nao_feita(p.PASTA, agora, motivo, falta_espaco);
        };
        try {
            const CopiaDoInicio c =
                copiar_no_inicio(p.PASTA, p.NAVEGADOR, agora, VERSAO, std::nullopt, retratado);
            if (c.resultado == CopiaDoInicio::Resultado::SemEspaco)
                nao_feita(QStringLiteral("não há espaço livre suficiente no disco (a cópia precisa "
                                         "de %1 MB livres, e há %2 MB)")
                              .arg(megas_necessarios(c.tamanho, c.margem))
                              .arg(espaco_livre(pasta_copias(p.PASTA)) / (1024 * 1024)),
                          true);
            if (c.resultado == CopiaDoInicio::Resultado::Feita) esquecer_copias_paradas(p.PASTA);
            r.copia = c.copia;
            r.danos_tabelas = c.danos_tabelas;
        } catch (const DiscoCheio& e) {
            nao_feita(QString::fromUtf8(e.what()), true);
        } catch (const std::exception& e) {
            nao_feita(QString::fromUtf8(e.what()), false);
        }
        // `copiar_no_inicio` has called `retratado` by now, whatever happened.
        // Dropped should this object go first (it joins this thread before it goes).
        QMetaObject::invokeMethod(
            this, [this, r = std::move(r)]() mutable { terminar(std::move(r)); },
            Qt::QueuedConnection);
    });
    // Should the thread not start, the exception leaves here: no copy is in progress.
}

void CopiasDaExecucao::terminar(Resultado r) {
    if (fio_.joinable()) fio_.join();
    alguma_concluida_ = true;
    if (!r.parada) dia_feito_ = ultima_tentativa_.toLocalTime().date();
    parada_ = r.parada;
    for (const QString& d : r.danos_tabelas)
        if (!danos_tabelas_.contains(d)) danos_tabelas_ << d;
    if (r.copia) {
        feitas_.push_back(*r.copia);
        emit copia_feita(*r.copia);
    }
    emit concluida();
}

void avisar_se_copias_paradas(QWebEngineView& vista, CopiasDaExecucao& copias) {
    // Looked at once the page is there and a copy has ended, whichever comes last; said once.
    auto carregada = std::make_shared<bool>(false);
    auto avisado = std::make_shared<bool>(false);
    const auto olhar = [&vista, &copias, carregada, avisado] {
        if (!*carregada || *avisado || copias.em_curso() || !copias.parada()) return;
        const bool ha_copias = !listar_copias(pasta_copias(pastas().PASTA)).empty();
        if (!avisar_copias_paradas(*copias.parada(), copias.ultima_tentativa(), ha_copias)) return;
        *avisado = true;
        mostrar_aviso(&vista, aviso_copias_paradas(*copias.parada(), ha_copias));
    };
    QObject::connect(&vista, &QWebEngineView::loadFinished, &vista, [carregada, olhar] {
        *carregada = true;
        olhar();
    });
    QObject::connect(&copias, &CopiasDaExecucao::concluida, &vista, olhar);
}

QString pergunta_restaurar(const QDateTime& feita) {
    return QStringLiteral(
               "O Torvelina encontrou dados danificados e descartou parte do que estava "
               "guardado.\n\nHá uma cópia dos dados de %1 às %2. Restaurar essa cópia agora?\n\n"
               "O programa será fechado e aberto de novo. O que foi feito depois desse horário "
               "não está na cópia.")
        .arg(feita.toString(QStringLiteral("dd/MM/yyyy")), feita.toString(QStringLiteral("HH:mm")));
}

VigiaDanos::VigiaDanos(CopiasDaExecucao& copias)
    : logs_(pastas().NAVEGADOR), copias_(copias), tabelas_(pastas().PASTA, pastas().NAVEGADOR) {
    // A log changes several times as its database opens: read it once it has settled.
    espera_.setSingleShot(true);
    espera_.setInterval(300);
    connect(&espera_, &QTimer::timeout, this, &VigiaDanos::verificar);
    // A table written or deleted changes its database's folder.
    connect(&espera_, &QTimer::timeout, this, [this] { tabelas_.pedir(); });
    connect(&observador_, &QFileSystemWatcher::fileChanged, &espera_, qOverload<>(&QTimer::start));
    connect(&observador_, &QFileSystemWatcher::directoryChanged, &espera_,
            qOverload<>(&QTimer::start));
}

VigiaDanos::~VigiaDanos() = default;

void VigiaDanos::vigiar(Janela janela, std::function<void()> ao_aceitar) {
    janela_ = std::move(janela);
    ao_aceitar_ = std::move(ao_aceitar);
    acompanhar();
    tabelas_.pedir();
    // The damage a copy found in the table files, and the copies made after damage was found.
    connect(&copias_, &CopiasDaExecucao::concluida, this, [this] {
        if (marcar_novas_) marcar_copias_da_execucao();
        verificar();
    });
}

void VigiaDanos::marcar_copias_da_execucao() {
    bool marcou = false;
    for (const Copia& c : copias_.feitas()) {
        if (std::find(marcadas_.begin(), marcadas_.end(), c.pasta) != marcadas_.end()) continue;
        marcadas_.push_back(c.pasta);
        try {
            marcar_danificada(c);
            marcou = true;
        } catch (const std::exception& e) {
            dizer(QString::fromUtf8(e.what()));
        }
    }
    if (marcou && copias_marcadas) copias_marcadas();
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
    QStringList danos = copias_.danos_logs() + logs_.danos();
    // What the copies that have ended found; a copy in progress calls this when it ends.
    danos += copias_.danos_tabelas();
    for (const QString& d : pergunta_pendente(p.PASTA))
        if (!danos.contains(d)) danos << d;
    acompanhar();
    if (danos.isEmpty()) return;
    // Whatever their records say, the copies of this run may hold the files the engine found.
    std::vector<Copia> copias = listar_copias(pasta_copias(p.PASTA));
    std::erase_if(copias, [&](const Copia& c) {
        return std::any_of(copias_.feitas().begin(), copias_.feitas().end(),
                           [&](const Copia& d) { return d.pasta == c.pasta; });
    });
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
    // A copy in progress holds them too: marked once it ends.
    marcar_novas_ = true;
    marcar_copias_da_execucao();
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
            // The user keeps these data: the next copies hold what they chose.
            marcar_novas_ = false;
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
