#include "app/inicio/idioma.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWebEngineProfile>

#include "core/identidade.h"
#include "core/linha_erro.h"
#include "core/pastas.h"

namespace torvelina {

namespace {

// The Qt catalogue that holds the texts of the dialogs the program shows (file, message, input
// and print dialogs).
constexpr char CATALOGO_QT[] = "qtbase_pt_BR.qm";

}  // namespace

QString pasta_traducoes() {
    if constexpr (EMPACOTADO) return QDir(base_recursos()).filePath(QStringLiteral("translations"));
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void falar_portugues() {
    // The engine takes its language, date formats and form messages from the default locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    static bool instalado = false;
    if (instalado) return;
    auto* tradutor = new QTranslator(QCoreApplication::instance());
    const QString arquivo = QDir(pasta_traducoes()).filePath(QString::fromLatin1(CATALOGO_QT));
    if (!tradutor->load(arquivo) || !QCoreApplication::installTranslator(tradutor)) {
        escrever_linha_erro(QStringLiteral("tradução do Qt não encontrada em %1; os diálogos ficam "
                                           "em inglês")
                                .arg(arquivo));
        delete tradutor;
        return;
    }
    instalado = true;
}

void portugues_no_perfil(QWebEngineProfile& perfil) {
    perfil.setHttpAcceptLanguage(QStringLiteral("pt-BR"));
}

}  // namespace torvelina
