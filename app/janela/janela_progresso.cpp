#include "app/janela/janela_progresso.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "core/identidade.h"

namespace torvelina {

namespace {

// Steps of the bar: finer than whole percents, so a large download visibly moves.
constexpr int PASSOS = 1000;

bool total_conhecido(qint64 recebidos, qint64 total) {
    return total > 0 && recebidos <= total;
}

constexpr qint64 MEGA = 1024 * 1024;

// `bytes` in megabytes, or in whole kilobytes when `referencia` (the size the figures are about)
// is under one megabyte: a page of a few hundred kilobytes would read "0,0 MB de 0,3 MB".
QString tamanho(qint64 bytes, qint64 referencia) {
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    if (referencia < MEGA) return brasil.toString(qRound64(bytes / 1024.0)) + QStringLiteral(" KB");
    return brasil.toString(double(bytes) / MEGA, 'f', 1) + QStringLiteral(" MB");
}

}  // namespace

QString texto_progresso(qint64 recebidos, qint64 total) {
    if (!total_conhecido(recebidos, total))
        return tamanho(recebidos, recebidos) + QStringLiteral(" baixados");
    return QString::number(recebidos * 100 / total) + QStringLiteral("% — ") +
           tamanho(recebidos, total) + QStringLiteral(" de ") + tamanho(total, total);
}

JanelaProgresso::JanelaProgresso(QWidget* sobre, std::function<void()> ao_cancelar)
    : QDialog(sobre), ao_cancelar_(std::move(ao_cancelar)) {
    setWindowTitle(QString::fromUtf8(APP_NOME));
    auto* titulo = new QLabel(QStringLiteral("Baixando a atualização…"), this);
    barra_ = new QProgressBar(this);
    // The figures say the percentage: some systems' styles never draw a bar's own text.
    barra_->setTextVisible(false);
    numeros_ = new QLabel(this);
    auto* botoes = new QDialogButtonBox(this);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addWidget(barra_);
    layout->addWidget(numeros_);
    layout->addWidget(botoes);
    setMinimumWidth(420);
    mostrar(0, -1);
}

void JanelaProgresso::mostrar(qint64 recebidos, qint64 total) {
    if (total_conhecido(recebidos, total)) {
        barra_->setRange(0, PASSOS);
        barra_->setValue(int(recebidos * PASSOS / total));
    } else {
        barra_->setRange(0, 0);  // a moving bar
    }
    numeros_->setText(texto_progresso(recebidos, total));
}

void JanelaProgresso::reject() {
    if (ao_cancelar_) std::exchange(ao_cancelar_, nullptr)();
    QDialog::reject();
}

}  // namespace torvelina
