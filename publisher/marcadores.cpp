#include "publisher/marcadores.h"

#include <QRegularExpression>

#include "update/marcador_versao.h"
#include "versions/versoes.h"

namespace torvelina {

Marcadores procurar_marcadores(const QString& texto, const QString& versao) {
    Marcadores m;
    static const QRegularExpression exato(QStringLiteral("Versão ([^\\s<>\"'&]+)"));
    for (auto it = exato.globalMatch(texto); it.hasNext();) {
        QString v = it.next().captured(1);
        while (v.endsWith(QLatin1Char('.')) || v.endsWith(QLatin1Char(',')) ||
               v.endsWith(QLatin1Char(';')) || v.endsWith(QLatin1Char(':')) ||
               v.endsWith(QLatin1Char(')')))
            v.chop(1);
        if (!v.isEmpty()) m.versoes << v;
    }
    // "Versão" in any case, with or without its accent or with it as an entity, then any white
    // space or non-breaking space, maybe a "v", then the version itself.
    const QRegularExpression perto(
        QStringLiteral("vers(?:ã|a|&atilde;|&#0*227;|&#x0*e3;)o(?:\\s|&nbsp;|&#0*160;|&#x0*a0;|"
                       "\u00a0)*v?") +
            QRegularExpression::escape(versao),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = perto.globalMatch(texto); it.hasNext();) {
        const QString achado = it.next().captured(0);
        if (achado != marcador_versao(versao)) {
            m.quase = achado;
            break;
        }
    }
    return m;
}

QChar fora_do_nome_do_instalador(const QString& versao) {
    // The updater itself refuses only the path separators; the rest would fail its download.
    static const QString proibidos = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : versao)
        if (proibidos.contains(c) || c.category() == QChar::Other_Control) return c;
    return {};
}

QString versao_seguinte(const QString& versao) {
    std::vector<std::string> partes = numeros_versao(versao).partes;
    std::string& ultima = partes.back();
    // Decimal digits of any length: carry by hand.
    qsizetype i = qsizetype(ultima.size()) - 1;
    while (i >= 0 && ultima[size_t(i)] == '9') ultima[size_t(i--)] = '0';
    if (i < 0)
        ultima.insert(ultima.begin(), '1');
    else
        ++ultima[size_t(i)];
    QStringList numeros;
    for (const std::string& p : partes) numeros << QString::fromStdString(p);
    return numeros.join(QLatin1Char('.'));
}

}  // namespace torvelina
