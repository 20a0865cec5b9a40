#include "restore/janela_restauracao.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "backup/codigo_recuperacao.h"
#include "backup/copias_paradas.h"
#include "backup/outro_lugar.h"
#include "backup/restauracao.h"
#include "backup/somas_copia.h"
#include "backup/trazer_copia.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "core/texto_externo.h"
#include "instance/instancia.h"
#include "restore/dialogos_codigo.h"
#include "restore/segundo_plano.h"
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
    c.escolher_pasta = [](QWidget* pai, const QString& titulo) {
        return QFileDialog::getExistingDirectory(pai, titulo);
    };
    c.escolher_arquivo = [](QWidget* pai, const QString& titulo) {
        return QFileDialog::getOpenFileName(
            pai, titulo, {},
            QStringLiteral("Cópias do Torvelina (*%1);;Todos os arquivos (*)")
                .arg(QString::fromLatin1(EXTENSAO_ARQUIVO_COPIA)));
    };
    c.imprimir = [](QWidget* pai, const QString& texto) {
        QPrinter impressora;
        QPrintDialog dialogo(&impressora, pai);
        if (dialogo.exec() != QDialog::Accepted) return;
        QTextDocument folha;
        folha.setPlainText(texto);
        folha.print(&impressora);
    };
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
    resumo_casa_ = new QLabel(this);
    resumo_casa_->setObjectName(QStringLiteral("resumo_casa"));
    resumo_outro_lugar_ = new QLabel(this);
    resumo_outro_lugar_->setObjectName(QStringLiteral("resumo_outro_lugar"));
    for (QLabel* l : {resumo_casa_, resumo_outro_lugar_}) {
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
    }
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
    auto* outro_lugar = new QPushButton(QStringLiteral("Cópias em outro lugar…"), this);
    outro_lugar->setObjectName(QStringLiteral("outro_lugar"));
    auto* trazer = new QPushButton(QStringLiteral("Trazer os dados de outro computador…"), this);
    trazer->setObjectName(QStringLiteral("trazer"));
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(voltar_versao_);
    botoes->addWidget(outro_lugar);
    botoes->addWidget(trazer);
    botoes->addStretch();
    botoes->addWidget(restaurar_);
    botoes->addWidget(fechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explicacao);
    layout->addWidget(paradas_);
    layout->addWidget(resumo_casa_);
    layout->addWidget(resumo_outro_lugar_);
    layout->addWidget(lista_);
    layout->addLayout(botoes);
    connect(restaurar_, &QPushButton::clicked, this, [this] { restaurar_escolhida(); });
    connect(voltar_versao_, &QPushButton::clicked, this, [this] { voltar_versao_anterior(); });
    connect(fechar, &QPushButton::clicked, this, &QWidget::close);
    connect(outro_lugar, &QPushButton::clicked, this, [this] { escolher_outro_lugar(); });
    connect(trazer, &QPushButton::clicked, this, [this] { trazer_de_outro_computador(); });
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
    mais_nova_ = -1;
    conferida_mais_nova_ = -1;
    for (size_t i = 0; i < copias_.size(); ++i) {
        const Copia& c = copias_[i];
        if (mais_nova_ < 0 && c.tipo == Copia::Tipo::Copia) mais_nova_ = int(i);
        QString situacao;
        if (c.sem_registro) {
            situacao = QStringLiteral("danificada: não use (registro ilegível)");
        } else if (c.danificada) {
            situacao = QStringLiteral("danificada: não use");
            if (mais_nova_ == int(i)) conferida_mais_nova_ = 0;
        } else if (conferir_copia(c) == SituacaoCopia::Incompleta) {
            situacao = QStringLiteral("incompleta: não use");
            if (mais_nova_ == int(i)) conferida_mais_nova_ = 0;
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
    // The system's page is not the data, but this is where whoever helps the user looks.
    const std::optional<PaginaAnterior> anterior = pagina_anterior();
    voltar_versao_->setText(anterior ? texto_da_volta(*anterior) : QString());
    voltar_versao_->setVisible(anterior.has_value());
    mostrar_resumos();
}

void JanelaRestauracao::mostrar_conteudo(int geracao, size_t i, SituacaoCopia situacao) {
    if (geracao != geracao_ || i >= copias_.size()) return;
    danificadas_[i] = situacao == SituacaoCopia::Danificada;
    if (int(i) == mais_nova_) {
        conferida_mais_nova_ = situacao == SituacaoCopia::Boa ? 1 : 0;
        mostrar_resumos();
    }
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
    const auto fechar_antes = [this] { pedir_fechar(QStringLiteral("restaurar os dados")); };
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
    oferecer_abrir(QStringLiteral("Pronto: %1 foram restaurados.").arg(os_dados(copia, nome)));
}

void JanelaRestauracao::voltar_versao_anterior() {
    const Pastas p = pastas();
    const auto fechar_antes = [this] {
        pedir_fechar(QStringLiteral("voltar para a versão anterior do sistema"));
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
    oferecer_abrir(QStringLiteral("Pronto: o sistema voltou para a versão %1. Seus dados foram "
                                  "mantidos.")
                       .arg(texto_externo_visivel(volta.restaurada)));
}

void JanelaRestauracao::pedir_fechar(const QString& antes_de) {
    conversa_.avisar(this, TITULO, QStringLiteral("Feche o Torvelina antes de %1.").arg(antes_de));
}

void JanelaRestauracao::oferecer_abrir(const QString& pronto) {
    if (conversa_.perguntar(this, TITULO,
                            pronto + QStringLiteral("\n\nAbrir o Torvelina agora?")) &&
        !conversa_.abrir_programa())
        conversa_.avisar(this, TITULO,
                         QStringLiteral("Não foi possível abrir o Torvelina. Abra-o pelo ícone de "
                                        "sempre."));
}

void JanelaRestauracao::mostrar_resumos() {
    const auto quantas = [](int n) {
        return n == 1 ? QStringLiteral("1 cópia") : QStringLiteral("%1 cópias").arg(n);
    };
    // Here: the copies taken at starts, and the space every set in the list takes.
    int n = 0;
    qint64 bytes = 0;
    for (const Copia& c : copias_) {
        if (c.tipo == Copia::Tipo::Copia) ++n;
        bytes += std::max<qint64>(c.tamanho, 0);
    }
    QString casa;
    if (mais_nova_ < 0) {
        casa = QStringLiteral("Neste computador: nenhuma cópia ainda.");
    } else {
        const QString conferencia =
            conferida_mais_nova_ == 1   ? QStringLiteral("a mais recente está boa")
            : conferida_mais_nova_ == 0 ? QStringLiteral("a mais recente está danificada")
            : copias_[mais_nova_].somas.isEmpty()
                ? QStringLiteral("a mais recente foi feita por uma versão que não a confere")
                : QStringLiteral("conferindo…");
        casa =
            QStringLiteral(
                "Neste computador: %1, a mais recente de %2, ocupando %3. Última "
                "conferência: %4.")
                .arg(quantas(n), data_e_hora(copias_[mais_nova_].feita), megas(bytes), conferencia);
    }
    resumo_casa_->setText(casa);

    const QString pasta_dados = pastas().PASTA;
    const std::optional<OutroLugar> lugar = outro_lugar(pasta_dados);
    if (!lugar) {
        resumo_outro_lugar_->setText(QStringLiteral(
            "Em outro lugar: nenhum lugar escolhido. Use “Cópias em outro lugar…” para guardar "
            "também uma cópia por dia num pen drive, numa pasta da rede ou na pasta de um "
            "serviço de nuvem."));
        return;
    }
    const QString onde = QDir::toNativeSeparators(lugar->pasta);
    const ResumoOutroLugar r = resumir_outro_lugar(lugar->pasta, lugar->chave);
    const std::optional<EstadoOutroLugar> estado = estado_outro_lugar(pasta_dados);
    QString texto;
    if (!r.alcancado)
        texto = QStringLiteral(
                    "Em outro lugar (“%1”): a pasta não está acessível agora (o pen "
                    "drive ou o disco dela está desconectado?).")
                    .arg(onde);
    else if (r.quantas == 0)
        texto = QStringLiteral(
                    "Em outro lugar (“%1”): nenhuma cópia ainda; o Torvelina guarda "
                    "lá a cópia mais recente quando está aberto.")
                    .arg(onde);
    else
        texto = QStringLiteral("Em outro lugar (“%1”): %2, a mais recente de %3, ocupando %4.")
                    .arg(onde, quantas(r.quantas), data_e_hora(r.mais_nova), megas(r.bytes));
    if (estado && estado->falha_desde.isValid())
        texto += QStringLiteral(" Não foi possível guardar a cópia lá desde %1: %2.")
                     .arg(data_e_hora(estado->falha_desde), estado->motivo);
    if (estado && estado->gravada_em.isValid())
        texto += estado->conferida
                     ? QStringLiteral(
                           " Última conferência: a cópia gravada lá em %1 foi lida de "
                           "volta e está boa.")
                           .arg(data_e_hora(estado->gravada_em))
                     : QStringLiteral(
                           " Última conferência: a última cópia gravada lá não "
                           "conferiu ao ser lida de volta.");
    resumo_outro_lugar_->setText(texto);
}

void JanelaRestauracao::escolher_outro_lugar() {
    const Pastas p = pastas();
    if (const std::optional<OutroLugar> atual = outro_lugar(p.PASTA))
        if (!conversa_.perguntar(
                this, TITULO,
                QStringLiteral("As cópias já são guardadas também em “%1”.\n\nEscolher outro "
                               "lugar? Um novo código de recuperação será feito; as cópias já "
                               "guardadas continuam abrindo só com o código antigo.")
                    .arg(QDir::toNativeSeparators(atual->pasta))))
            return;
    const QString pasta =
        conversa_.escolher_pasta(this, QStringLiteral("Escolha onde guardar as cópias"));
    if (pasta.isEmpty()) return;
    const QString limpa = QDir::cleanPath(QFileInfo(pasta).absoluteFilePath());
    const QString dados = QDir::cleanPath(QFileInfo(p.PASTA).absoluteFilePath());
    if (limpa == dados || limpa.startsWith(dados + u'/')) {
        conversa_.avisar(this, TITULO,
                         QStringLiteral("Essa pasta fica dentro dos dados do Torvelina, no "
                                        "mesmo lugar que eles. Escolha uma pasta num pen drive, "
                                        "num disco externo, na rede ou num serviço de nuvem."));
        return;
    }
    if (!QFileInfo(limpa).isDir() || !QFileInfo(limpa).isWritable()) {
        conversa_.avisar(this, TITULO,
                         QStringLiteral("Não é possível gravar na pasta “%1”. Escolha outra.")
                             .arg(QDir::toNativeSeparators(limpa)));
        return;
    }
    OutroLugar lugar{limpa, {}, QDateTime::currentDateTime()};
    const QString codigo = novo_codigo_recuperacao();
    try {
        esperar_em_segundo_plano(this, QStringLiteral("Preparando o código de recuperação…"),
                                 [&] { lugar.chave = criar_chave_copias(codigo); });
    } catch (const std::exception& e) {
        conversa_.avisar(this, TITULO, frase(e.what()));
        return;
    }
    DialogoNovoCodigo dialogo(this, codigo, lugar.chave,
                              [this, limpa](QWidget* pai, const QString& c) {
                                  if (conversa_.imprimir)
                                      conversa_.imprimir(pai, folha_codigo(c, limpa));
                              });
    if (dialogo.exec() != QDialog::Accepted) return;
    try {
        guardar_outro_lugar(p.PASTA, lugar);
    } catch (const std::exception& e) {
        conversa_.avisar(this, TITULO, frase(e.what()));
        return;
    }
    // The first copy there at once, when Torvelina is closed; otherwise it writes it itself.
    QString feito = QStringLiteral(
        "O Torvelina vai guardar lá a cópia mais recente dos dados a cada dia, enquanto estiver "
        "aberto.");
    if (const std::unique_ptr<QLockFile> trava = travar_pasta(p.PASTA)) {
        GravacaoOutroLugar g;
        try {
            esperar_em_segundo_plano(this, QStringLiteral("Guardando a cópia mais recente…"), [&] {
                g = copiar_para_outro_lugar(p.PASTA, QDateTime::currentDateTime());
            });
        } catch (const std::exception& e) {
            g.resultado = GravacaoOutroLugar::Resultado::Falhou;
            g.motivo = QString::fromUtf8(e.what());
        }
        if (g.resultado == GravacaoOutroLugar::Resultado::Gravada)
            feito += QStringLiteral(" A cópia mais recente já foi guardada e conferida.");
        else if (g.resultado == GravacaoOutroLugar::Resultado::Falhou)
            feito += QStringLiteral(
                         " A cópia mais recente não pôde ser guardada agora (%1); o "
                         "Torvelina tenta de novo quando for aberto.")
                         .arg(g.motivo);
    }
    recarregar();
    conversa_.avisar(this, TITULO,
                     QStringLiteral("Pronto: as cópias serão guardadas também em “%1”. %2")
                         .arg(QDir::toNativeSeparators(limpa), feito));
}

void JanelaRestauracao::trazer_de_outro_computador() {
    const QString arquivo =
        conversa_.escolher_arquivo(this, QStringLiteral("Escolha o arquivo da cópia"));
    if (arquivo.isEmpty()) return;
    std::unique_ptr<ArquivoCopiaAberto> aberto;
    try {
        // Told before the code is asked for: another file chosen by mistake, or one cut short.
        ler_cabecalho_copia(arquivo);
    } catch (const std::exception& e) {
        conversa_.avisar(this, TITULO, frase(e.what()));
        return;
    }
    {
        DialogoAbrirCopia dialogo(this, arquivo);
        if (dialogo.exec() != QDialog::Accepted) return;
        aberto = dialogo.tomar_aberto();
    }
    const InfoArquivoCopia& info = aberto->info();
    const QString descricao = QStringLiteral("cópia de %1").arg(data_e_hora(info.feita));
    if (!conversa_.perguntar(
            this, TITULO,
            QStringLiteral("O arquivo tem a %1 (%2), feita pelo Torvelina %3.\n\nOs dados "
                           "atuais deste computador serão trocados por ela. Eles não serão "
                           "apagados: ficarão na lista como dados substituídos, e podem ser "
                           "trazidos de volta do mesmo jeito.\n\nTrazer os dados agora?")
                .arg(descricao, megas(info.bytes), info.versao)))
        return;
    const Pastas p = pastas();
    try {
        const std::unique_ptr<QLockFile> trava = travar_pasta(p.PASTA);
        if (!trava) return pedir_fechar(QStringLiteral("restaurar os dados"));
        esperar_em_segundo_plano(this, QStringLiteral("Trazendo os dados…"), [&] {
            trazer_copia(p.PASTA, p.NAVEGADOR, *aberto, QDateTime::currentDateTime(), VERSAO);
        });
    } catch (const RestauracaoInacabada& e) {
        recarregar();
        conversa_.avisar(this, TITULO, frase(e.what()));
        return;
    } catch (const std::exception& e) {
        recarregar();
        conversa_.avisar(
            this, TITULO,
            QStringLiteral("Nada foi trazido: %1.\n\nOs dados deste computador continuam "
                           "como estavam.")
                .arg(QString::fromUtf8(e.what())));
        return;
    }
    recarregar();
    oferecer_abrir(QStringLiteral("Pronto: os dados da %1 foram trazidos para este computador.")
                       .arg(descricao));
}

}  // namespace torvelina
