#include "bridge/transporte.h"

#include <QWebEnginePage>

#include "bridge/api.h"

namespace torvelina {

QWebEnginePage* criar_pagina_sistema(QWebEngineProfile* perfil, const QUrl&) {
    return new QWebEnginePage(perfil);
}

void ligar_ponte(QWebEnginePage&, Api&, const QUrl&) {}

}  // namespace torvelina
