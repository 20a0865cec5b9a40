#include "app/copias_programa.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMessageBox>
#include <iostream>

#include "app/dialogos_em_curso.h"
#include "backup/arvore_arquivos.h"
#include "backup/copia_inicio.h"
#include "backup/decisoes_copia.h"
#include "backup/restauracao.h"
#include "backup/somas_copia.h"
#include "core/identidade.h"
#include "core/pastas.h"

namespace torvelina {

namespace {

void dizer(const QString& linha) {
    std::cerr << APP_NOME << ": " << linha.toStdString() << std::endl;
}

// A restore the user accepted could not be asked of the next start (a full disk, say).
void avisar_restauracao_nao_pedida(const Copia& oferta, const QString& motivo) {
    // The description names files and folders: plain text.
    NoHeap<QMessageBox> aviso(
        QMessageBox::Warning, QString::fromUtf8(APP_NOME),
        motivo.left(1).toUpper() + motivo.mid(1) +
            QStringLiteral(".\n\nNada foi restaurado: o Torvelina continua com os dados atuais. "
                           "Para restaurar a cópia de %1, feche o Torvelina e use o programa "
                           "“Restaurar dados do Torvelina”.")
                .arg(data_e_hora(oferta.feita)),
        QMessageBox::Ok);
    aviso->setTextFormat(Qt::PlainText);
    executar_dialogo(aviso.get());
}

}  // namespace

CopiaDeAbertura::CopiaDeAbertura(const QDateTime& agora) {
    const Pastas p = pastas();
    try {
        if (const auto restaurada = restaurar_pendente(p.PASTA, p.NAVEGADOR, agora, VERSAO))
            dizer(QStringLiteral("dados restaurados da cópia de ") +
                  restaurada->feita.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    } catch (const RestauracaoInacabada&) {
        throw;
    } catch (const std::exception& e) {
        dizer(QString::fromUtf8(e.what()));
        // The description names files and folders: plain text.
        NoHeap<QMessageBox> aviso(QMessageBox::Warning, QString::fromUtf8(APP_NOME),
                                  QString::fromUtf8(e.what()) +
                                      QStringLiteral("\n\nO programa será aberto com os dados "
                                                     "atuais. Você pode tentar de novo com o "
                                                     "programa “Restaurar dados do Torvelina”."),
                                  QMessageBox::Ok);
        aviso->setTextFormat(Qt::PlainText);
        executar_dialogo(aviso.get());
    }
    fio_ = std::thread([this, p, agora] {
        try {
            const CopiaDoInicio r = copiar_no_inicio(p.PASTA, p.NAVEGADOR, agora, VERSAO,
                                                     MARGEM_COPIA, [this] { lidos_.set_value(); });
            if (r.resultado == CopiaDoInicio::Resultado::SemEspaco)
                dizer(QStringLiteral("cópia dos dados não feita hoje: ela deixaria menos de 1 GB "
                                     "livre no disco (%1 MB a copiar)")
                          .arg(r.tamanho / 1e6, 0, 'f', 1));
            feita_ = r.copia;
            danos_tabelas_ = r.danos_tabelas;
        } catch (const std::exception& e) {
            dizer(QStringLiteral("cópia dos dados não feita: ") + QString::fromUtf8(e.what()));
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
    if (perguntou_ || !janela_.confirmar) return;
    const Pastas p = pastas();
    QStringList danos = logs_.danos();
    // Read once the copy has ended (it calls this then), never waited for here.
    if (copia_.concluida()) {
        copia_.concluir();
        danos += copia_.danos_tabelas();
    }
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
    if (!oferta) {
        dizer(QStringLiteral("não há cópia anterior dos dados para oferecer"));
        return;
    }
    const Pastas p = pastas();
    bool aceitou = false;
    try {
        aceitou = janela_.confirmar(QString::fromUtf8(APP_NOME), pergunta_restaurar(oferta->feita));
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
