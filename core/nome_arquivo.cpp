#include "core/nome_arquivo.h"

#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>

#include "core/texto_externo.h"

namespace torvelina {

namespace {

// An extension longer than this is no extension worth keeping whole when a name is cut.
constexpr qsizetype MAXIMO_BYTES_EXTENSAO = 32;

const QString NOME_NEUTRO = QStringLiteral("arquivo");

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
        if (caractere_invisivel(c)) continue;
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
    // Every type the engine's browser treats as dangerous on Windows, macOS or Linux (Chromium's
    // download file-type policies, its public list: danger level DANGEROUS or
    // ALLOW_ON_USER_GESTURE on any of the three), and ours beyond it; by system, Windows first.
    // Plain XML stays allowed: it is what the clinic's insurance billing (TISS) exchanges, and the
    // systems open it in an editor or a browser, which run nothing from it.
    static const QSet<QString> extensoes{
        // Windows: programs, installers, scripts, shortcuts, control panel and help files, and
        // what starts something when opened (a remote desktop connection, a sandbox's command).
        "exe", "com", "scr", "pif", "cpl", "cpi", "dll", "sys", "drv", "ocx", "fon", "msi", "msp",
        "mst", "msix", "msixbundle", "appx", "appxbundle", "appinstaller", "application", "xbap",
        "gadget", "msc", "mmc", "bat", "cmd", "vb", "vbs", "vbe", "vbscript", "js", "jse", "ws",
        "wsf", "wsc", "wsh", "sct", "ps1", "ps1xml", "ps2", "ps2xml", "psc1", "psc2", "psm1",
        "psd1", "msh", "msh1", "msh2", "mshxml", "msh1xml", "msh2xml", "hta", "htt", "reg", "rgs",
        "inf", "ini", "cfg", "local", "manifest", "mof", "grp", "job", "inx", "isu", "ins", "isp",
        "u3p", "paf", "lnk", "url", "website", "scf", "shb", "shs", "xnk", "chm", "chi", "hlp",
        "settingcontent-ms", "library-ms", "search-ms", "searchconnector-ms", "diagcab", "xll",
        "iso", "img", "vhd", "vhdx", "appref-ms", "msu", "vsto", "rdp", "wsb",
        // Windows documents that open in programs able to run what they carry: web archives, mail,
        // certificates, Access databases and their shortcuts, Visio drawings, old Office and
        // developer files, files Internet Explorer opens.
        "mht", "mhtml", "eml", "msg", "crt", "cer", "der", "ade", "adp", "mad", "maf", "mag", "mam",
        "maq", "mar", "mas", "mat", "mau", "mav", "maw", "mda", "mdb", "mde", "mdt", "mdw", "mdz",
        "accdb", "accde", "accdr", "accda", "vsd", "vsdx", "vsdm", "vss", "vssx", "vssm", "vst",
        "vstx", "vstm", "vsw", "vdx", "vsx", "vtx", "vsmacros", "ops", "pcd", "plg", "prf", "prg",
        "pst", "ad", "asp", "asx", "bas", "fxp", "slk", "partial", "xrm-ms", "rels", "xsl",
        // macOS: applications, installers, scripts that Terminal or Script Editor run, Automator
        // actions, system settings profiles, disk images in all their forms, and location files.
        "app", "command", "tool", "terminal", "pkg", "mpkg", "scpt", "scptd", "applescript", "osas",
        "osax", "seplugin", "workflow", "wflow", "action", "caction", "definition", "service",
        "prefpane", "kext", "plugin", "dylib", "mobileconfig", "configprofile", "internetconnect",
        "networkconnect", "dmg", "dmgpart", "cdr", "dart", "dc42", "diskcopy42", "dvdr", "imgpart",
        "ndif", "smi", "sparsebundle", "sparseimage", "toast", "udif", "as", "cpgz", "pax", "xip",
        "webloc", "inetloc", "fileloc", "afploc",
        // Linux and any system: desktop entries, shell and interpreter scripts, packages, Java,
        // firmware programs, browser and office extensions, Flash.
        "desktop", "sh", "bash", "zsh", "csh", "ksh", "tcsh", "fish", "shar", "run", "out", "so",
        "appimage", "deb", "rpm", "pet", "pup", "slp", "apk", "snap", "flatpak", "flatpakref", "py",
        "pyw", "pyc", "pyo", "pyd", "pl", "rb", "jar", "class", "jnlp", "efi", "crx", "oxt", "swf",
        "spl"};
    const qsizetype ponto = nome.lastIndexOf('.');
    return ponto >= 0 && extensoes.contains(nome.mid(ponto + 1).toLower());
}

}  // namespace torvelina
