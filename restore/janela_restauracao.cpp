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
#include <exception>

#include "backup/copias_paradas.h"
#include "backup/restauracao.h"
#include "backup/somas_copia.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "core/texto_externo.h"
#include "instance/instancia.h"
#include "update/pagina_anterior.h"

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

}  // namespace

QString descrever_copia(const Copia& c) {
    return (c.tipo == Copia::Tipo::Substituidos ? QStringLiteral("dados substituídos em ")
                                                : QStringLiteral("cópia de ")) +
           data_e_hora(c.feita);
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
    voltar_versao_ = new QPushButton(this);
    voltar_versao_->setObjectName(QStringLiteral("voltar_versao"));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(voltar_versao_);
    botoes->addStretch();
    botoes->addWidget(restaurar_);
    botoes->addWidget(fechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explicacao);
    layout->addWidget(paradas_);
    layout->addWidget(lista_);
    layout->addLayout(botoes);
    connect(restaurar_, &QPushButton::clicked, this, [this] { restaurar_escolhida(); });
    connect(voltar_versao_, &QPushButton::clicked, this, [this] { voltar_versao_anterior(); });
    connect(fechar, &QPushButton::clicked, this, &QWidget::close);
    connect(lista_, &QTreeWidget::itemDoubleClicked, this, [this] { restaurar_escolhida(); });
    recarregar();
}

void JanelaRestauracao::recarregar() {
    conferencia_ = {};
    ++geracao_;
    copias_ = listar_copias(pasta_copias(pastas().PASTA));
    danificadas_.assign(copias_.size(), false);
    lista_->clear();
    std::vector<size_t> a_conferir;
    for (size_t i = 0; i < copias_.size(); ++i) {
        const Copia& c = copias_[i];
        QString situacao;
        if (c.danificada) {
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
        auto* item =
            new QTreeWidgetItem(lista_, {descrever_copia(c), c.versao, megas(c.tamanho), situacao});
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
    // The system's page is not the data, but this is where whoever helps the user looks.
    const std::optional<PaginaAnterior> anterior = pagina_anterior();
    voltar_versao_->setText(anterior ? texto_da_volta(*anterior) : QString());
    voltar_versao_->setVisible(anterior.has_value());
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
                                 .arg(descrever_copia(copia), motivo_da_situacao(situacao)));
            return;
        }
        if (!conversa_.perguntar(
                this, TITULO,
                QStringLiteral("Os dados atuais do Torvelina serão trocados pela %1.\n\nOs dados "
                               "atuais não serão apagados: eles ficarão nesta lista como dados "
                               "substituídos, e podem ser trazidos de volta do mesmo jeito.\n\n"
                               "Restaurar agora?")
                    .arg(descrever_copia(copia))))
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
                            QStringLiteral("Pronto: os dados da %1 foram restaurados.\n\nAbrir o "
                                           "Torvelina agora?")
                                .arg(descrever_copia(copia))) &&
        !conversa_.abrir_programa())
        conversa_.avisar(this, TITULO,
                         QStringLiteral("Não foi possível abrir o Torvelina. Abra-o pelo ícone de "
                                        "sempre."));
}

void JanelaRestauracao::voltar_versao_anterior() {
    const Pastas p = pastas();
    const auto fechar_antes = [this] {
        conversa_.avisar(this, TITULO,
                         QStringLiteral("Feche o Torvelina antes de voltar para a versão anterior "
                                        "do sistema."));
    };
    Volta volta;
    try {
        // As for a restore: told at once while Torvelina runs, the lock not kept while the
        // question waits for the person.
        if (!travar_pasta(p.PASTA)) return fechar_antes();
        const std::optional<PaginaAnterior> anterior = pagina_anterior();
        if (!anterior) {
            recarregar();
            return;
        }
        if (!conversa_.perguntar(this, TITULO, pergunta_da_volta(*anterior))) return;
        const std::unique_ptr<QLockFile> trava = travar_pasta(p.PASTA);
        if (!trava) return fechar_antes();
        volta = voltar_para_pagina_anterior();
    } catch (const std::exception& e) {
        recarregar();
        conversa_.avisar(this, TITULO,
                         QStringLiteral("Não foi possível voltar para a versão anterior do "
                                        "sistema: %1. Nada foi mudado.")
                             .arg(QString::fromUtf8(e.what())));
        return;
    }
    recarregar();
    if (conversa_.perguntar(this, TITULO,
                            QStringLiteral("Pronto: o sistema voltou para a versão %1. Seus dados "
                                           "foram mantidos.\n\nAbrir o Torvelina agora?")
                                .arg(texto_externo_visivel(volta.restaurada))) &&
        !conversa_.abrir_programa())
        conversa_.avisar(this, TITULO,
                         QStringLiteral("Não foi possível abrir o Torvelina. Abra-o pelo ícone de "
                                        "sempre."));
}

}  // namespace torvelina
