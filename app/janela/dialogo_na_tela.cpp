#include "app/janela/dialogo_na_tela.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>

namespace torvelina {

namespace {

// The label that holds the dialog's text, when it is a dialog with one.
QLabel* rotulo_do_texto(QDialog& dialogo) {
    if (qobject_cast<QMessageBox*>(&dialogo))
        return dialogo.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (auto* entrada = qobject_cast<QInputDialog*>(&dialogo))
        for (QLabel* rotulo : dialogo.findChildren<QLabel*>())
            if (rotulo->text() == entrada->labelText()) return rotulo;
    return nullptr;
}

// The widest run of the text that a line cannot break in.
int palavra_mais_larga(const QFontMetrics& medida, const QString& texto) {
    static const QRegularExpression espacos(QStringLiteral("\\s+"));
    int maior = 0;
    for (const QString& palavra : texto.split(espacos, Qt::SkipEmptyParts))
        maior = std::max(maior, medida.horizontalAdvance(palavra));
    return maior;
}

}  // namespace

void caber_na_tela(QDialog& dialogo) {
    QWidget* sobre = dialogo.parentWidget() ? dialogo.parentWidget()->window() : nullptr;
    QScreen* tela = sobre ? sobre->screen() : QGuiApplication::primaryScreen();
    if (!tela) return;
    const QRect area = tela->availableGeometry();
    dialogo.setMaximumSize(area.size());

    QLabel* rotulo = rotulo_do_texto(dialogo);
    if (!rotulo || rotulo->text().isEmpty() || !rotulo->parentWidget() ||
        !rotulo->parentWidget()->layout())
        return;
    // Room for the text: what is left of the screen beside the dialog's icon, buttons and
    // choices, with a good margin.
    const int largura = std::min(area.width() / 2, 800);
    const int altura = area.height() / 2;
    const QString texto = rotulo->text();
    const QFontMetrics medida(rotulo->font());
    const QRect ocupa = medida.boundingRect(QRect(0, 0, largura, 1 << 24), Qt::TextWordWrap, texto);
    if (ocupa.height() <= altura && palavra_mais_larga(medida, texto) <= largura) return;

    // The label stays, hidden, with the text as given; the dialog shows it in a view that
    // scrolls.
    auto* vista = new QPlainTextEdit(rotulo->parentWidget());
    vista->setObjectName(QStringLiteral("texto_rolavel"));
    vista->setReadOnly(true);
    vista->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    vista->setPlainText(texto);
    vista->setFrameShape(QFrame::NoFrame);
    vista->setBackgroundRole(QPalette::Window);
    vista->viewport()->setAutoFillBackground(false);
    vista->setFixedSize(largura, std::min(altura, ocupa.height() + 2 * medida.height()));
    delete rotulo->parentWidget()->layout()->replaceWidget(rotulo, vista);
    rotulo->hide();
}

}  // namespace torvelina
