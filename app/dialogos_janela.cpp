#include "app/dialogos_janela.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWebEngineView>

#include "core/identidade.h"

namespace torvelina {

namespace {

// A page's text is never read as markup.
bool caixa(const QPointer<QWebEngineView>& vista, QMessageBox::Icon icone, const QString& mensagem,
           bool com_cancelar) {
    if (!vista) return false;
    QMessageBox::StandardButtons botoes = QMessageBox::Ok;
    if (com_cancelar) botoes |= QMessageBox::Cancel;
    QMessageBox c(icone, QString::fromUtf8(APP_NOME), mensagem, botoes, vista);
    c.setTextFormat(Qt::PlainText);
    c.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    if (com_cancelar) c.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    return c.exec() == QMessageBox::Ok;
}

}  // namespace

DialogosPagina dialogos_sobre(QWebEngineView* vista_inicial) {
    const QPointer<QWebEngineView> vista(vista_inicial);
    DialogosPagina d;
    d.alerta = [vista](const QString& mensagem) {
        caixa(vista, QMessageBox::Information, mensagem, false);
    };
    d.confirmar = [vista](const QString& mensagem) {
        return caixa(vista, QMessageBox::Question, mensagem, true);
    };
    d.pedir_texto = [vista](const QString& mensagem,
                            const QString& padrao) -> std::optional<QString> {
        if (!vista) return std::nullopt;
        QInputDialog dialogo(vista);
        dialogo.setWindowTitle(QString::fromUtf8(APP_NOME));
        dialogo.setLabelText(mensagem);
        for (QLabel* rotulo : dialogo.findChildren<QLabel*>()) rotulo->setTextFormat(Qt::PlainText);
        dialogo.setTextValue(padrao);
        dialogo.setOkButtonText(QStringLiteral("OK"));
        dialogo.setCancelButtonText(QStringLiteral("Cancelar"));
        if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
        return dialogo.textValue();
    };
    return d;
}

}  // namespace torvelina
