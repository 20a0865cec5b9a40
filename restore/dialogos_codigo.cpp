#include "restore/dialogos_codigo.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <exception>
#include <initializer_list>

#include "restore/segundo_plano.h"

namespace torvelina {

namespace {

QLabel* texto(const QString& t, QWidget* pai) {
    auto* l = new QLabel(t, pai);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPushButton* botao(const QString& t, const char* nome, QWidget* pai) {
    auto* b = new QPushButton(t, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

QLabel* erro(QWidget* pai) {
    auto* l = texto({}, pai);
    l->setObjectName(QStringLiteral("erro"));
    l->setStyleSheet(QStringLiteral("color: #b00020"));
    return l;
}

// A row of buttons: `a_esquerda` (when given) apart at the left, the others at the right.
QHBoxLayout* fileira(QPushButton* a_esquerda, std::initializer_list<QPushButton*> a_direita) {
    auto* l = new QHBoxLayout;
    if (a_esquerda) l->addWidget(a_esquerda);
    l->addStretch();
    for (QPushButton* b : a_direita) l->addWidget(b);
    return l;
}

// A recovery code's font: fixed width (its groups line up with the paper) and large.
QFont fonte_codigo() {
    QFont fonte = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fonte.setPointSize(fonte.pointSize() * 2);
    return fonte;
}

// Runs `trabalho` while the person waits; what it raised is said in `erro`, and false returned.
bool tentar(QDialog* dialogo, QLabel* erro, const QString& espera,
            const std::function<void()>& trabalho) {
    try {
        esperar_em_segundo_plano(dialogo, espera, trabalho);
    } catch (const std::exception& e) {
        erro->setText(frase(e.what()));
        return false;
    }
    return true;
}

}  // namespace

QString frase(const char* descricao) {
    QString s = QString::fromUtf8(descricao);
    if (s.isEmpty()) return s;
    s[0] = s[0].toUpper();
    return s.endsWith(u'.') ? s : s + u'.';
}

QString folha_codigo(const QString& codigo, const QString& pasta) {
    return QStringLiteral(
               "Código de recuperação das cópias dos dados do Torvelina\n\n%1\n\nAs cópias "
               "guardadas em “%2” só podem ser abertas com este código, em qualquer computador. "
               "Guarde esta folha longe do computador. Para trazer os dados a um computador novo, "
               "use o programa “Restaurar dados do Torvelina”, botão “Trazer os dados de outro "
               "computador”.")
        .arg(codigo, QDir::toNativeSeparators(pasta));
}

DialogoNovoCodigo::DialogoNovoCodigo(QWidget* pai, const QString& codigo, ChaveCopias chave,
                                     std::function<void(QWidget*, const QString&)> imprimir)
    : QDialog(pai), chave_(std::move(chave)) {
    setWindowTitle(QStringLiteral("Código de recuperação"));
    setObjectName(QStringLiteral("novo_codigo"));
    paginas_ = new QStackedWidget(this);

    auto* mostrar = new QWidget(paginas_);
    auto* codigo_mostrado = new QLabel(codigo, mostrar);
    codigo_mostrado->setObjectName(QStringLiteral("codigo_mostrado"));
    QFont fonte = fonte_codigo();
    fonte.setBold(true);
    codigo_mostrado->setFont(fonte);
    codigo_mostrado->setAlignment(Qt::AlignCenter);
    codigo_mostrado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* imprimir_ = botao(QStringLiteral("Imprimir"), "imprimir", mostrar);
    auto* anotado = botao(QStringLiteral("Já anotei o código"), "anotado", mostrar);
    auto* cancelar1 = botao(QStringLiteral("Cancelar"), "cancelar", mostrar);
    auto* l1 = new QVBoxLayout(mostrar);
    l1->addWidget(texto(
        QStringLiteral("Este é o código de recuperação das cópias guardadas em outro lugar. Anote "
                       "os números à mão ou imprima esta página, e guarde o papel longe do "
                       "computador.\n\nSem este código, ninguém consegue abrir essas cópias, nem "
                       "mesmo num computador novo. Ele só é mostrado agora."),
        mostrar));
    l1->addWidget(codigo_mostrado);
    l1->addLayout(fileira(imprimir_, {anotado, cancelar1}));

    auto* digitar = new QWidget(paginas_);
    digitado_ = new QLineEdit(digitar);
    digitado_->setObjectName(QStringLiteral("codigo_digitado"));
    digitado_->setFont(fonte);
    erro_ = erro(digitar);
    auto* ver = botao(QStringLiteral("Ver o código de novo"), "ver_de_novo", digitar);
    auto* conferir_ = botao(QStringLiteral("Conferir"), "conferir", digitar);
    auto* cancelar2 = botao(QStringLiteral("Cancelar"), "cancelar", digitar);
    auto* l2 = new QVBoxLayout(digitar);
    l2->addWidget(texto(QStringLiteral("Para conferir o que foi anotado, digite o código como "
                                       "está no papel:"),
                        digitar));
    l2->addWidget(digitado_);
    l2->addWidget(erro_);
    l2->addLayout(fileira(ver, {conferir_, cancelar2}));

    paginas_->addWidget(mostrar);
    paginas_->addWidget(digitar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(paginas_);

    connect(imprimir_, &QPushButton::clicked, this, [this, imprimir, codigo] {
        if (imprimir) imprimir(this, codigo);
    });
    connect(anotado, &QPushButton::clicked, this, [this] {
        paginas_->setCurrentIndex(1);
        digitado_->setFocus();
    });
    connect(ver, &QPushButton::clicked, this, [this] { paginas_->setCurrentIndex(0); });
    connect(conferir_, &QPushButton::clicked, this, &DialogoNovoCodigo::conferir);
    connect(digitado_, &QLineEdit::returnPressed, this, &DialogoNovoCodigo::conferir);
    connect(cancelar1, &QPushButton::clicked, this, &QDialog::reject);
    connect(cancelar2, &QPushButton::clicked, this, &QDialog::reject);
}

void DialogoNovoCodigo::conferir() {
    const QString codigo = digitado_->text();
    if (tentar(this, erro_, QStringLiteral("Conferindo o código…"),
               [&] { conferir_codigo(chave_, codigo); }))
        accept();
}

DialogoAbrirCopia::DialogoAbrirCopia(QWidget* pai, const QString& arquivo)
    : QDialog(pai), arquivo_(arquivo) {
    setWindowTitle(QStringLiteral("Código de recuperação"));
    setObjectName(QStringLiteral("abrir_copia"));
    digitado_ = new QLineEdit(this);
    digitado_->setObjectName(QStringLiteral("codigo_digitado"));
    digitado_->setFont(fonte_codigo());
    erro_ = erro(this);
    auto* abrir_ = botao(QStringLiteral("Abrir a cópia"), "abrir", this);
    auto* cancelar = botao(QStringLiteral("Cancelar"), "cancelar", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        texto(QStringLiteral("Digite o código de recuperação das cópias (os 6 grupos de números "
                             "anotados quando o lugar das cópias foi escolhido) para abrir “%1”:")
                  .arg(QFileInfo(arquivo).fileName()),
              this));
    layout->addWidget(digitado_);
    layout->addWidget(erro_);
    layout->addLayout(fileira(nullptr, {abrir_, cancelar}));
    connect(abrir_, &QPushButton::clicked, this, &DialogoAbrirCopia::abrir);
    connect(digitado_, &QLineEdit::returnPressed, this, &DialogoAbrirCopia::abrir);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

DialogoAbrirCopia::~DialogoAbrirCopia() = default;

void DialogoAbrirCopia::abrir() {
    const QString codigo = digitado_->text();
    if (tentar(this, erro_, QStringLiteral("Abrindo a cópia…"),
               [&] { aberto_ = std::make_unique<ArquivoCopiaAberto>(arquivo_, codigo); }))
        accept();
}

}  // namespace torvelina
