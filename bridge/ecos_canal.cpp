#include "bridge/ecos_canal.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <mutex>

namespace torvelina {

namespace {

QtMessageHandler anterior = nullptr;

// How the web channel (Qt 6.4) opens each warning that may quote a message it received; it logs
// them without a category of its own.
constexpr const char* ECOS_DO_CANAL[] = {
    "Could not convert argument",
    "Cannot set unknown property",
    "Could not write value",
    "Cannot invoke method",
    "No candidates found for",
    "Cannot not convert non-array argument",
    "Cannot not convert non-object argument",
    "Invalid property info encountered",
    "Cannot invoke invalid method",
    "Cannot invoke non-public method",
    "Cannot invoke method of unknown index",
    "Unknown object encountered",
    "Cannot find signal with index",
    "Refusing to handle message of unknown transport",
    "JSON message object is missing",
    "QWebChannel is not connected to any transports",
};

bool eco_do_canal(const QMessageLogContext& contexto, const QString& texto) {
    if (contexto.category &&
        QByteArrayView(contexto.category) == QByteArrayView("qt.webengine.webchanneltransport"))
        return true;
    for (const char* abertura : ECOS_DO_CANAL)
        if (texto.startsWith(QLatin1String(abertura))) return true;
    return false;
}

void filtrar(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    if (eco_do_canal(contexto, texto)) return;
    if (anterior) anterior(tipo, contexto, texto);
}

}  // namespace

void calar_ecos_do_canal() {
    static std::once_flag uma_vez;
    std::call_once(uma_vez, [] { anterior = qInstallMessageHandler(filtrar); });
}

}  // namespace torvelina
