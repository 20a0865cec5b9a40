/*
 * Works out the program's paths from the system, APPDATA, the home folder and the resource folder,
 * and keeps one set for the run. calcular_pastas only joins strings, while pastas_do_ambiente
 * feeds it the real environment and cleans the result. The first pastas() call stores that set
 * unless fixar_pastas has already stored one.
 */
#include "core/pastas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

#include "core/identidade.h"

namespace torvelina {

namespace {

QString juntar(const QString& pasta, const QString& nome) {
    // Trailing slashes go first, so "/dados/" and "app" give "/dados/app"; a lone "/" is kept as
    // the root.
    QString p = pasta;
    while (p.size() > 1 && p.endsWith('/')) p.chop(1);
    return p + '/' + nome;
}

std::optional<Pastas>& atuais() {
    static std::optional<Pastas> valor;
    return valor;
}

}  // namespace

Pastas calcular_pastas(Sistema sistema, const QString& appdata, const QString& home,
                       const QString& base) {
    Pastas p;
    p.NO_MAC = sistema == Sistema::MacOS;
    QString casa = home;
    QString dados = appdata;
    if (sistema == Sistema::Windows) {
        // Only on Windows: elsewhere a backslash can be part of a folder's name.
        casa.replace('\\', '/');
        dados.replace('\\', '/');
    }
    if (p.NO_MAC)
        p.PASTA = juntar(juntar(juntar(casa, "Library"), "Application Support"), "Torvelina");
    else
        p.PASTA = juntar(dados.isEmpty() ? casa : dados, "VandreliaGestao");
    p.BASE = base;
    p.PASTA_APP = juntar(p.PASTA, "app");
    p.ARQ_INFO = juntar(p.PASTA, "versao.json");
    p.NAVEGADOR = juntar(p.PASTA, "navegador");
    return p;
}

Sistema sistema_atual() {
#if defined(Q_OS_WIN)
    return Sistema::Windows;
#elif defined(Q_OS_MACOS)
    return Sistema::MacOS;
#else
    return Sistema::Outro;
#endif
}

QString base_recursos() {
    QString pasta;
    if constexpr (EMPACOTADO) {
        // Relative to the executable, so the package can be installed anywhere.
        const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                         : QDir::currentPath();
        pasta = juntar(exe, QStringLiteral(DIR_RECURSOS_RELATIVO));
    } else {
        pasta = QStringLiteral(DIR_RECURSOS_FONTE);
    }
    // canonicalFilePath is empty when the folder does not exist; the cleaned absolute path then
    // stands in.
    const QString real = QFileInfo(pasta).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QFileInfo(pasta).absoluteFilePath()) : real;
}

Pastas pastas_do_ambiente() {
    const QString appdata =
        qEnvironmentVariableIsSet("APPDATA") ? qEnvironmentVariable("APPDATA") : QString();
    Pastas c = calcular_pastas(sistema_atual(), appdata, QDir::homePath(), base_recursos());
    // BASE is not in this list because base_recursos already returns it absolute.
    for (QString* caminho : {&c.PASTA, &c.PASTA_APP, &c.ARQ_INFO, &c.NAVEGADOR})
        *caminho = QDir::cleanPath(QFileInfo(*caminho).absoluteFilePath());
    return c;
}

const Pastas& pastas() {
    auto& p = atuais();
    if (!p) p = pastas_do_ambiente();
    return *p;
}

void fixar_pastas(const Pastas& novas) {
    // Once a set is stored, this assigns over it in place, so references pastas() returned earlier
    // show the new values.
    atuais() = novas;
}

QString caminho_pagina_instalada() {
    return juntar(pastas().PASTA_APP, ARQ_HTML);
}

}  // namespace torvelina
