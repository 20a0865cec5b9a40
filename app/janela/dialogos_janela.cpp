#include "app/janela/dialogos_janela.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QWebEngineView>

#include "app/janela/aviso_programa.h"
#include "app/janela/dialogos_em_curso.h"
#include "app/janela/pastas_dialogos.h"
#include "core/identidade.h"

namespace torvelina {

namespace {

using Vista = QPointer<QWebEngineView>;

// Whether a dialog of the page's may still show: the view is there, the user has not silenced
// the page, the program is not closing.
bool pode_mostrar(const Vista& vista, const AvisosPagina& avisos) {
    return vista && !avisos.calados && !fechando_em_ordem();
}

// Runs one of the page's dialogs; when `oferecer_calar`, `colocar` gives it the choice to silence
// the page. Its result, or nothing when it was not answered.
template <class D, class Colocar>
std::optional<int> mostrar(const Vista& vista, AvisosPagina& avisos, bool oferecer_calar,
                           D* dialogo, Colocar colocar) {
    QPointer<QCheckBox> calar;
    if (oferecer_calar) {
        calar = new QCheckBox(QString::fromUtf8(TEXTO_CALAR_AVISOS));
        colocar(calar.data());
    }
    const std::optional<int> r = executar_dialogo_da_pagina(dialogo, vista);
    if (r && calar && calar->isChecked()) avisos.calados = true;
    return r;
}

// A message box of the page's, with `aceitar` and, unless empty, `cancelar`: its text is never
// read as markup. True for `aceitar`.
bool caixa(const Vista& vista, AvisosPagina& avisos, bool oferecer_calar, QMessageBox::Icon icone,
           const QString& mensagem, const QString& aceitar, const QString& cancelar = {}) {
    QMessageBox::StandardButtons botoes = QMessageBox::Ok;
    if (!cancelar.isEmpty()) botoes |= QMessageBox::Cancel;
    CaixaDoPrograma c(vista.data(), icone, mensagem, botoes);
    c->button(QMessageBox::Ok)->setText(aceitar);
    if (!cancelar.isEmpty()) c->button(QMessageBox::Cancel)->setText(cancelar);
    const std::optional<int> r = mostrar(vista, avisos, oferecer_calar, c.get(),
                                         [&](QCheckBox* calar) { c->setCheckBox(calar); });
    return r && c && c->clickedButton() == c->button(QMessageBox::Ok);
}

const QString TEXTO_OK = QStringLiteral("OK");
const QString TEXTO_CANCELAR = QStringLiteral("Cancelar");

std::optional<QString> pedir_texto(const Vista& vista, AvisosPagina& avisos,
                                   const QString& mensagem, const QString& padrao) {
    NoHeap<QInputDialog> d(vista.data());
    d->setWindowTitle(QString::fromUtf8(APP_NOME));
    d->setLabelText(mensagem);
    for (QLabel* rotulo : d->findChildren<QLabel*>()) rotulo->setTextFormat(Qt::PlainText);
    d->setTextValue(padrao);
    d->setOkButtonText(TEXTO_OK);
    d->setCancelButtonText(TEXTO_CANCELAR);
    const bool oferecer = contar_aviso(avisos);
    const std::optional<int> r = mostrar(vista, avisos, oferecer, d.get(), [&](QCheckBox* calar) {
        // Above the buttons, as in the message boxes.
        auto* coluna = qobject_cast<QBoxLayout*>(d->layout());
        auto* botoes = d->findChild<QDialogButtonBox*>();
        if (coluna && botoes)
            coluna->insertWidget(coluna->indexOf(botoes), calar);
        else if (coluna)
            coluna->addWidget(calar);
    });
    if (!r || *r != QDialog::Accepted || !d) return std::nullopt;
    return d->textValue();
}

// What the page accepts (".csv", "text/csv", "image/*") as the dialog's filters, with every file
// as the last choice.
QString filtros_aceitos(const QStringList& tipos) {
    const QMimeDatabase tipos_conhecidos;
    QStringList padroes;
    for (const QString& tipo : tipos) {
        if (tipo.startsWith('.')) {
            padroes << '*' + tipo;
        } else if (tipo.endsWith(QLatin1String("/*"))) {
            const QString familia = tipo.chopped(1);
            for (const QMimeType& m : tipos_conhecidos.allMimeTypes())
                if (m.name().startsWith(familia)) padroes << m.globPatterns();
        } else {
            padroes << tipos_conhecidos.mimeTypeForName(tipo).globPatterns();
        }
    }
    padroes.removeDuplicates();
    const QString todos = QStringLiteral("Todos os arquivos (*)");
    if (padroes.isEmpty()) return todos;
    return QStringLiteral("Arquivos aceitos (") + padroes.join(' ') + QStringLiteral(");;") + todos;
}

QStringList escolher_arquivos(const Vista& vista, bool varios, bool pasta,
                              const QStringList& tipos) {
    if (!vista || fechando_em_ordem()) return {};
    NoHeap<QFileDialog> d(vista.data(),
                          pasta ? QStringLiteral("Escolher pasta") : QStringLiteral("Abrir"),
                          pasta_documentos());
    if (pasta) {
        d->setFileMode(QFileDialog::Directory);
        d->setOption(QFileDialog::ShowDirsOnly);
    } else {
        d->setFileMode(varios ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        d->setNameFilter(filtros_aceitos(tipos));
    }
    const std::optional<int> r = executar_dialogo(d.get(), Chamador::Motor);
    if (!r || *r != QDialog::Accepted || !d) return {};
    return d->selectedFiles();
}

}  // namespace

bool contar_aviso(AvisosPagina& avisos) {
    return ++avisos.mostrados >= 2;
}

bool perguntar_se_imprime(QWebEngineView* vista, AvisosPagina& avisos) {
    if (!pode_mostrar(vista, avisos)) return false;
    return caixa(vista, avisos, true, QMessageBox::Question,
                 QStringLiteral("A página do sistema pediu para imprimir."),
                 QStringLiteral("Imprimir"), TEXTO_CANCELAR);
}

DialogosPagina dialogos_sobre(QWebEngineView* vista_inicial, std::shared_ptr<AvisosPagina> avisos) {
    const Vista vista(vista_inicial);
    DialogosPagina d;
    d.alerta = [vista, avisos](const QString& mensagem) {
        if (pode_mostrar(vista, *avisos))
            caixa(vista, *avisos, contar_aviso(*avisos), QMessageBox::Information, mensagem,
                  TEXTO_OK);
    };
    d.confirmar = [vista, avisos](const QString& mensagem) {
        return pode_mostrar(vista, *avisos) &&
               caixa(vista, *avisos, contar_aviso(*avisos), QMessageBox::Question, mensagem,
                     TEXTO_OK, TEXTO_CANCELAR);
    };
    d.pedir_texto = [vista, avisos](const QString& mensagem,
                                    const QString& padrao) -> std::optional<QString> {
        if (!pode_mostrar(vista, *avisos)) return std::nullopt;
        return pedir_texto(vista, *avisos, mensagem, padrao);
    };
    // The page is loaded again only by the program (an update, after a crash): once the user has
    // silenced the page, or while the program closes, it goes without asking.
    d.sair_da_pagina = [vista, avisos] {
        if (!pode_mostrar(vista, *avisos)) return true;
        return caixa(vista, *avisos, contar_aviso(*avisos), QMessageBox::Question,
                     QString::fromUtf8(PERGUNTA_SAIR_DA_PAGINA), TEXTO_OK, TEXTO_CANCELAR);
    };
    d.escolher_arquivos = [vista](bool varios, bool pasta, const QStringList& tipos) {
        return escolher_arquivos(vista, varios, pasta, tipos);
    };
    return d;
}

}  // namespace torvelina
