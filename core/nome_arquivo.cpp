#include "core/nome_arquivo.h"

#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace torvelina {

namespace {

// An extension longer than this is no extension worth keeping whole when a name is cut.
constexpr qsizetype MAXIMO_BYTES_EXTENSAO = 32;

const QString NOME_NEUTRO = QStringLiteral("arquivo");

// Invisible characters and those that change how the rest reads (U+202E turns "fdp.exe" into
// what looks like a PDF) have no place in a file name.
bool invisivel(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return QChar::isNonCharacter(c);
    }
}

bool proibido_no_windows(char32_t c) {
    return c < 32 || QStringView(u"<>:\"/\\|?*").contains(QChar(char16_t(c)));
}

bool aparado(QChar c) {
    return c == '.' || c.isSpace();
}

QString aparar(QString nome) {
    qsizetype inicio = 0, fim = nome.size();
    while (inicio < fim && aparado(nome[inicio])) ++inicio;
    while (fim > inicio && aparado(nome[fim - 1])) --fim;
    return nome.mid(inicio, fim - inicio);
}

// Windows opens a device, not a file, for these names whatever their extension.
bool nome_de_dispositivo(const QString& nome) {
    static const QSet<QString> dispositivos = [] {
        QSet<QString> d{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
        for (const QString& base : {QStringLiteral("COM"), QStringLiteral("LPT")}) {
            for (int i = 0; i <= 9; ++i) d.insert(base + QString::number(i));
            for (const char16_t sobrescrito : {u'\u00B9', u'\u00B2', u'\u00B3'})
                d.insert(base + QChar(sobrescrito));
        }
        return d;
    }();
    const QString base = nome.section('.', 0, 0).trimmed().toUpper();
    return dispositivos.contains(base);
}

qsizetype bytes(const QString& texto) {
    return texto.toUtf8().size();
}

// Where the extension starts (its dot), or -1 when the name has none worth keeping.
qsizetype inicio_extensao(const QString& nome) {
    const qsizetype ponto = nome.lastIndexOf('.');
    if (ponto <= 0) return -1;
    return bytes(nome.mid(ponto)) <= MAXIMO_BYTES_EXTENSAO ? ponto : -1;
}

// `base` cut at a boundary between characters as a reader sees them (an accent stays with its
// letter), so that `base` + `sufixo` fits in MAXIMO_BYTES_NOME bytes.
QString caber(const QString& base, const QString& sufixo) {
    const qsizetype cabe = MAXIMO_BYTES_NOME - bytes(sufixo);
    if (bytes(base) <= cabe) return base + sufixo;
    QTextBoundaryFinder limites(QTextBoundaryFinder::Grapheme, base);
    qsizetype corte = 0, usados = 0;
    for (qsizetype p = limites.toNextBoundary(); p > 0; p = limites.toNextBoundary()) {
        const qsizetype mais = bytes(base.mid(corte, p - corte));
        if (usados + mais > cabe) break;
        usados += mais;
        corte = p;
    }
    QString cortado = base.left(corte);
    // The cut may end on a dot or a space, which Windows would drop.
    while (!cortado.isEmpty() && aparado(cortado.back())) cortado.chop(1);
    return cortado + sufixo;
}

QString partes_em_tamanho(const QString& nome, const QString& numero) {
    const qsizetype ponto = inicio_extensao(nome);
    const QString base = ponto < 0 ? nome : nome.left(ponto);
    const QString extensao = ponto < 0 ? QString() : nome.mid(ponto);
    return caber(base, numero + extensao);
}

}  // namespace

QString nome_arquivo_simples(const QString& proposto) {
    QString nome = proposto.normalized(QString::NormalizationForm_C);
    nome = nome.mid(std::max(nome.lastIndexOf('/'), nome.lastIndexOf('\\')) + 1);
    if (nome.size() >= 2 && nome[1] == ':' && nome[0].isLetter() && nome[0].unicode() < 128)
        nome = nome.mid(2);

    QString limpo;
    for (const char32_t c : nome.toUcs4()) {
        if (invisivel(c)) continue;
        if (proibido_no_windows(c))
            limpo += '_';
        else
            limpo += QString::fromUcs4(&c, 1);
    }
    limpo = aparar(limpo);
    if (nome_de_dispositivo(limpo)) limpo.prepend('_');
    limpo = partes_em_tamanho(limpo, QString());
    return limpo.isEmpty() ? NOME_NEUTRO : limpo;
}

QString nome_arquivo_numerado(const QString& nome, int n) {
    if (n <= 0) return nome;
    return partes_em_tamanho(nome, QStringLiteral(" (%1)").arg(n));
}

bool executa_programa(const QString& nome) {
    // What runs when opened, by system: Windows first, then macOS, then Linux and everywhere.
    static const QSet<QString> extensoes{
        // Windows: programs, installers, scripts, shortcuts, control panel and help files, and
        // what starts something when opened (a remote desktop connection, a sandbox's command).
        "exe", "com", "scr", "pif", "cpl", "dll", "sys", "drv", "ocx", "msi", "msp", "mst", "msix",
        "msixbundle", "appx", "appxbundle", "appinstaller", "application", "xbap", "gadget", "msc",
        "bat", "cmd", "vb", "vbs", "vbe", "js", "jse", "ws", "wsf", "wsc", "wsh", "ps1", "ps1xml",
        "ps2", "ps2xml", "psc1", "psc2", "psm1", "psd1", "hta", "reg", "inf", "lnk", "url", "scf",
        "shb", "shs", "chm", "hlp", "settingcontent-ms", "library-ms", "search-ms",
        "searchconnector-ms", "diagcab", "xll", "iso", "img", "vhd", "vhdx", "appref-ms", "msu",
        "vsto", "rdp", "wsb",
        // macOS: applications, installers, scripts that Terminal or Script Editor run, disk
        // images and location files.
        "app", "command", "tool", "terminal", "pkg", "mpkg", "dmg", "scpt", "scptd", "applescript",
        "workflow", "action", "osax", "prefpane", "kext", "plugin", "dylib", "webloc", "inetloc",
        "fileloc", "afploc",
        // Linux and any system: desktop entries, shell and interpreter scripts, packages.
        "desktop", "sh", "bash", "zsh", "csh", "ksh", "tcsh", "fish", "run", "so", "appimage",
        "deb", "rpm", "snap", "flatpak", "flatpakref", "py", "pyw", "pyc", "pl", "rb", "jar",
        "jnlp"};
    const qsizetype ponto = nome.lastIndexOf('.');
    return ponto >= 0 && extensoes.contains(nome.mid(ponto + 1).toLower());
}

}  // namespace torvelina
