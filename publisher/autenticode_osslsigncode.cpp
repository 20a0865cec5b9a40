// The Authenticode check where Windows' own is not at hand: osslsigncode, which Debian packages
// (and Homebrew, for macOS), verifies the signature, its digest and its chain; the signer's name is
// read from its report as Windows names a signer (the first common name, else unit, else
// organization).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>
#include <QTemporaryFile>
#include <stdexcept>

#include "publisher/autenticode.h"

namespace torvelina {

namespace {

// osslsigncode writes each byte outside printable ASCII of a name as "\xHH".
QString sem_escapes(const QString& texto) {
    QByteArray bytes;
    const QByteArray ascii = texto.toUtf8();
    for (qsizetype i = 0; i < ascii.size(); ++i) {
        if (ascii[i] == '\\' && i + 3 < ascii.size() && ascii[i + 1] == 'x') {
            bool ok = false;
            const int valor = ascii.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(valor));
                i += 3;
                continue;
            }
        }
        bytes.append(ascii[i]);
    }
    return QString::fromUtf8(bytes);
}

// The signer's simple name from a subject in OpenSSL's one-line form ("/C=BR/O=.../CN=...").
QString nome_simples(const QString& assunto) {
    static const QRegularExpression atributo(QStringLiteral("/([A-Za-z][A-Za-z0-9.]*)="));
    QList<std::pair<QString, QString>> partes;
    auto it = atributo.globalMatch(assunto);
    QRegularExpressionMatch anterior;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (anterior.hasMatch())
            partes.append(
                {anterior.captured(1),
                 assunto.mid(anterior.capturedEnd(), m.capturedStart() - anterior.capturedEnd())});
        anterior = m;
    }
    if (anterior.hasMatch())
        partes.append({anterior.captured(1), assunto.mid(anterior.capturedEnd())});
    for (const char* preferido : {"CN", "OU", "O"})
        for (const auto& [chave, valor] : partes)
            if (chave == QLatin1String(preferido)) return sem_escapes(valor);
    return sem_escapes(assunto);
}

// What osslsigncode said against the signature: its "Error:" lines, else OpenSSL's reason.
QString motivo_da_recusa(const QStringList& linhas) {
    QStringList motivos;
    for (const QString& l : linhas) {
        const QString t = l.trimmed();
        if (t.startsWith(QStringLiteral("Error:"))) motivos << t.mid(6).trimmed();
    }
    if (motivos.isEmpty())
        for (const QString& l : linhas) {
            const qsizetype i = l.indexOf(QStringLiteral("Verify error:"));
            if (i >= 0) motivos << l.mid(i + 13).trimmed();
        }
    motivos.removeDuplicates();
    return motivos.isEmpty() ? QStringLiteral("o osslsigncode não a aceitou")
                             : motivos.join(QStringLiteral("; "));
}

}  // namespace

void conferir_autenticode(const QString& arquivo, const QString& editor,
                          const QString& autoridades) {
    QStringList argumentos{QStringLiteral("verify"), QStringLiteral("-in"), arquivo};
    // osslsigncode takes one file of roots, in place of the system's: both go in it.
    QTemporaryFile raizes;
    if (!autoridades.isEmpty()) {
        QFile extra(autoridades);
        if (!extra.open(QIODevice::ReadOnly) || !raizes.open())
            throw std::runtime_error("não foi possível ler " +
                                     QDir::toNativeSeparators(autoridades).toStdString());
        for (const QSslCertificate& c : QSslConfiguration::systemCaCertificates())
            raizes.write(c.toPem());
        raizes.write(extra.readAll());
        raizes.close();
        argumentos << QStringLiteral("-CAfile") << raizes.fileName();
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("osslsigncode"), argumentos);
    if (!p.waitForStarted())
        throw std::runtime_error(
            "o osslsigncode, que confere a assinatura do instalador, não foi encontrado: "
            "instale-o (Debian: apt install osslsigncode; macOS: brew install osslsigncode)");
    // A certificate's revocation lists may be fetched from their servers.
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        throw std::runtime_error("o osslsigncode não terminou em 3 minutos");
    }
    const QString saida = QString::fromUtf8(p.readAll());
    const QStringList linhas = saida.split(QLatin1Char('\n'));
    const bool aceita = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
                        saida.trimmed().endsWith(QStringLiteral("Succeeded"));

    QString signatario;
    for (qsizetype i = 0; i < linhas.size() && signatario.isNull(); ++i) {
        if (!linhas[i].startsWith(QStringLiteral("Signer's certificate:"))) continue;
        for (qsizetype j = i + 1; j < linhas.size(); ++j) {
            // Only the indentation goes: a space at the end of the name is the name's own, and
            // Windows compares the whole name.
            QString t = linhas[j];
            while (!t.isEmpty() && t.front().isSpace()) t.remove(0, 1);
            if (t.startsWith(QStringLiteral("Subject: "))) {
                signatario = nome_simples(t.mid(9));
                break;
            }
        }
    }
    // A changed file is told before its signer: osslsigncode stops at the digest then.
    for (const QString& l : linhas)
        if (l.startsWith(QStringLiteral("Calculated message digest")) &&
            l.contains(QStringLiteral("MISMATCH")))
            throw std::runtime_error(
                "a assinatura digital não confere com o arquivo, que foi alterado depois de "
                "assinado");
    if (signatario.isNull()) throw std::runtime_error("o arquivo não tem assinatura digital");
    if (!aceita)
        throw std::runtime_error("a assinatura digital não é válida ou não é confiável: " +
                                 motivo_da_recusa(linhas).toStdString());
    if (signatario != editor)
        throw std::runtime_error("foi assinado por \"" + signatario.toStdString() +
                                 "\", não por \"" + editor.toStdString() + "\"");
}

}  // namespace torvelina
