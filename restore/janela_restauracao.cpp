#include "restore/janela_restauracao.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "backup/copias_paradas.h"
#include "backup/restauracao.h"
#include "backup/somas_copia.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "instance/instancia.h"

namespace torvelina {

namespace {

const QString TITULO = QStringLiteral("Restaurar dados do Torvelina");

QString megas(qint64 bytes) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(bytes / 1e6, 'f', 1) +
           QStringLiteral(" MB");
}

// Torvelina itself: beside this program when installed, the build's own otherwise.
QString caminho_programa() {
    const QDir aqui(QCoreApplication::applicationDirPath());
#if defined(CAMINHO_PROGRAMA_COMPILADO)
    if (!EMPACOTADO) return QStringLiteral(CAMINHO_PROGRAMA_COMPILADO);
#endif
    return aqui.filePath(QStringLiteral(NOME_PROGRAMA));
}

// What the list says of a copy that can be restored.
QString situacao_boa(const Copia& c) {
    return c.tipo == Copia::Tipo::Substituidos ? QStringLiteral("dados de antes de uma restauração")
                                               : QString();
}

// "pela cópia de …" / "pelos dados substituídos em …", after "trocados".
QString por(const Copia& c, const QString& nome) {
    return (c.tipo == Copia::Tipo::Substituidos ? QStringLiteral("pelos ")
                                                : QStringLiteral("pela ")) +
           nome;
}

// "os dados da cópia de …" / "os dados substituídos em …".
QString os_dados(const Copia& c, const QString& nome) {
    return c.tipo == Copia::Tipo::Substituidos ? QStringLiteral("os ") + nome
                                               : QStringLiteral("os dados da ") + nome;
}

}  // namespace

QString descrever_copia(const Copia& c, bool segundos) {
    QString quando = data_e_hora(c.feita);
    if (segundos) quando += c.feita.toString(QStringLiteral(":ss"));
    return (c.tipo == Copia::Tipo::Substituidos ? QStringLiteral("dados substituídos em ")
                                                : QStringLiteral("cópia de ")) +
           quando;
}

ConversaRestauracao conversa_padrao() {
    ConversaRestauracao c;
    c.perguntar = [](QWidget* pai, const QString& titulo, const QString& texto) {
        QMessageBox caixa(QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No,
                          pai);
        caixa.setTextFormat(Qt::PlainText);
        caixa.setDefaultButton(QMessageBox::No);
        caixa.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
        caixa.button(QMessageBox::No)->setText(QStringLiteral("Não"));
        return caixa.exec() == QMessageBox::Yes;
    };
    c.avisar = [](QWidget* pai, const QString& titulo, const QString& texto) {
        QMessageBox caixa(QMessageBox::Information, titulo, texto, QMessageBox::Ok, pai);
        caixa.setTextFormat(Qt::PlainText);
        caixa.exec();
    };
    c.abrir_programa = [] { return QProcess::startDetached(caminho_programa(), {}); };
    return c;
}

JanelaRestauracao::JanelaRestauracao(ConversaRestauracao conversa, QWidget* pai)
    : QWidget(pai), conversa_(std::move(conversa)) {
    setWindowTitle(TITULO);
    resize(720, 420);
    auto* explicacao = new QLabel(
        QStringLiteral("O Torvelina guarda uma cópia dos dados do sistema a cada dia em que é "
                       "aberto. Escolha a cópia que deseja trazer de volta. Os dados atuais não "
                       "são apagados: eles continuam nesta lista e podem ser restaurados do mesmo "
                       "jeito."),
        this);
    explicacao->setWordWrap(true);
    paradas_ = new QLabel(this);
    paradas_->setObjectName(QStringLiteral("copias_paradas"));
    paradas_->setWordWrap(true);
    paradas_->setTextFormat(Qt::PlainText);
    lista_ = new QTreeWidget(this);
    lista_->setObjectName(QStringLiteral("lista"));
    lista_->setHeaderLabels({QStringLiteral("Dados"), QStringLiteral("Versão do programa"),
                             QStringLiteral("Tamanho"), QStringLiteral("Situação")});
    lista_->setRootIsDecorated(false);
    lista_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    restaurar_ = new QPushButton(QStringLiteral("Restaurar a cópia escolhida"), this);
    restaurar_->setObjectName(QStringLiteral("restaurar"));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(restaurar_);
    botoes->addWidget(fechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explicacao);
    layout->addWidget(paradas_);
    layout->addWidget(lista_);
    layout->addLayout(botoes);
    connect(restaurar_, &QPushButton::clicked, this, [this] { restaurar_escolhida(); });
    connect(fechar, &QPushButton::clicked, this, &QWidget::close);
    connect(lista_, &QTreeWidget::itemDoubleClicked, this, [this] { restaurar_escolhida(); });
    recarregar();
}

void JanelaRestauracao::recarregar() {
    conferencia_ = {};
    ++geracao_;
    copias_ = listar_copias(pasta_copias(pastas().PASTA));
    // Never left out silently: shown damaged among the others, by their date.
    for (Copia& c : copias_sem_registro(pasta_copias(pastas().PASTA))) {
        const auto depois = std::find_if(copias_.begin(), copias_.end(),
                                         [&](const Copia& o) { return o.feita < c.feita; });
        copias_.insert(depois, std::move(c));
    }
    danificadas_.assign(copias_.size(), false);
    // Entries made in the same minute (two restores in a row) named with their seconds.
    std::vector<QString> simples;
    for (const Copia& c : copias_) simples.push_back(descrever_copia(c));
    nomes_.clear();
    for (size_t i = 0; i < copias_.size(); ++i)
        nomes_.push_back(descrever_copia(
            copias_[i], std::count(simples.begin(), simples.end(), simples[i]) > 1));
    lista_->clear();
    std::vector<size_t> a_conferir;
    for (size_t i = 0; i < copias_.size(); ++i) {
        const Copia& c = copias_[i];
        QString situacao;
        if (c.sem_registro) {
            situacao = QStringLiteral("danificada: não use (registro ilegível)");
        } else if (c.danificada) {
            situacao = QStringLiteral("danificada: não use");
        } else if (conferir_copia(c) == SituacaoCopia::Incompleta) {
            situacao = QStringLiteral("incompleta: não use");
        } else {
            situacao = situacao_boa(c);
            if (!c.somas.isEmpty()) {
                situacao = QStringLiteral("conferindo…");
                a_conferir.push_back(i);
            }
        }
        auto* item = new QTreeWidgetItem(lista_, {nomes_[i], c.versao, megas(c.tamanho), situacao});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Why the starts could not make their copies lately, as Torvelina told it.
    const std::optional<CopiasParadas> paradas = copias_paradas(pastas().PASTA);
    paradas_->setText(paradas ? aviso_copias_paradas(*paradas, !copias_.empty()) : QString());
    paradas_->setVisible(paradas.has_value());
    conferencia_ = std::jthread(
        [this, geracao = geracao_, copias = copias_, a_conferir](std::stop_token parar) {
            for (const size_t i : a_conferir) {
                const SituacaoCopia situacao = conferir_conteudo(copias[i], parar);
                if (parar.stop_requested()) return;
                // Dropped with the window should it close first (it stops and joins this thread).
                QMetaObject::invokeMethod(
                    this, [this, geracao, i, situacao] { mostrar_conteudo(geracao, i, situacao); },
                    Qt::QueuedConnection);
            }
        });
    if (copias_.empty()) {
        auto* vazio = new QTreeWidgetItem(
            lista_,
            {paradas ? QStringLiteral("Ainda não há cópias dos dados: %1.").arg(paradas->motivo)
                     : QStringLiteral("Ainda não há cópias dos dados: o Torvelina faz a "
                                      "primeira quando é aberto com dados guardados.")});
        vazio->setFlags(Qt::NoItemFlags);
        vazio->setFirstColumnSpanned(true);
    } else {
        lista_->setCurrentItem(lista_->topLevelItem(0));
    }
    restaurar_->setEnabled(!copias_.empty());
}

void JanelaRestauracao::mostrar_conteudo(int geracao, size_t i, SituacaoCopia situacao) {
    if (geracao != geracao_ || i >= copias_.size()) return;
    danificadas_[i] = situacao == SituacaoCopia::Danificada;
    QString texto = situacao_boa(copias_[i]);
    if (situacao == SituacaoCopia::Danificada)
        texto = QStringLiteral("danificada: não use");
    else if (situacao == SituacaoCopia::Incompleta)
        texto = QStringLiteral("incompleta: não use");
    else if (situacao == SituacaoCopia::Ausente)
        texto = QStringLiteral("não existe mais");
    if (QTreeWidgetItem* item = lista_->topLevelItem(int(i))) item->setText(3, texto);
}

void JanelaRestauracao::restaurar_escolhida() {
    const int i = lista_->indexOfTopLevelItem(lista_->currentItem());
    if (i < 0 || i >= static_cast<int>(copias_.size())) {
        conversa_.avisar(this, TITULO, QStringLiteral("Escolha uma cópia na lista."));
        return;
    }
    const Copia copia = copias_[i];
    const QString nome = nomes_[i];
    if (copia.danificada || danificadas_[i]) {
        conversa_.avisar(this, TITULO,
                         QStringLiteral("Esta cópia tem dados danificados e não pode ser "
                                        "restaurada. Escolha outra."));
        return;
    }
    const Pastas p = pastas();
    const auto fechar_antes = [this] {
        conversa_.avisar(this, TITULO,
                         QStringLiteral("Feche o Torvelina antes de restaurar os dados."));
    };
    try {
        // Told before the question while Torvelina runs on the folder; the lock is not kept
        // while the question waits for the person, though: Torvelina started meanwhile (the
        // person told to open it) must open, not find its folder held by a question.
        if (!travar_pasta(p.PASTA)) return fechar_antes();
        // Read again now: since the list was read, a start of Torvelina may have rotated the copy
        // away, or a run marked it damaged.
        if (const SituacaoCopia situacao = conferir_copia(copia); situacao != SituacaoCopia::Boa) {
            recarregar();
            conversa_.avisar(this, TITULO,
                             QStringLiteral("Não é possível restaurar os dados escolhidos (%1): %2."
                                            "\n\nA lista foi atualizada. Escolha outra cópia.")
                                 .arg(nome, motivo_da_situacao(situacao)));
            return;
        }
        if (!conversa_.perguntar(
                this, TITULO,
                QStringLiteral("Os dados atuais do Torvelina serão trocados %1.\n\nOs dados "
                               "atuais não serão apagados: eles ficarão nesta lista como dados "
                               "substituídos, e podem ser trazidos de volta do mesmo jeito.\n\n"
                               "Restaurar agora?")
                    .arg(por(copia, nome))))
            return;
        // Held until the restore ends: the program cannot open on a half-replaced storage. The
        // restore checks the copy once more under it.
        const std::unique_ptr<QLockFile> trava = travar_pasta(p.PASTA);
        if (!trava) return fechar_antes();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            restaurar_copia(p.PASTA, p.NAVEGADOR, copia, QDateTime::currentDateTime(), VERSAO);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        recarregar();
        conversa_.avisar(this, TITULO, QString::fromUtf8(e.what()));
        return;
    }
    recarregar();
    if (conversa_.perguntar(this, TITULO,
                            QStringLiteral("Pronto: %1 foram restaurados.\n\nAbrir o "
                                           "Torvelina agora?")
                                .arg(os_dados(copia, nome))) &&
        !conversa_.abrir_programa())
        conversa_.avisar(this, TITULO,
                         QStringLiteral("Não foi possível abrir o Torvelina. Abra-o pelo ícone de "
                                        "sempre."));
}

}  // namespace torvelina
