// The recovery code a person copies by hand: how it is shown, what typing it accepts, and every
// slip of the hand told apart from another code.
#include "backup/codigo_recuperacao.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "backup/chave_copias.h"
#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

// Tests the recovery code on both sides: fresh codes must survive normalisation however they are
// typed, and each kind of slip must raise an error whose text helps the person find it. Most cases
// draw a random code, strip its dashes to get the expected digits, then alter it and compare
// either the normalised digits or the message. The last test carries a code on into key creation,
// JSON storage and the check made when the person types it back.
QString sem_tracos(const QString& codigo) {
    return QString(codigo).remove(u'-');
}

// Turns the outcome into text so that tests can compare messages. An accepted code gives a marker
// that matches no expected message, so a slip let through shows up plainly in the failure. Other
// exception types pass through and fail the test.
std::string motivo(const QString& digitado) {
    try {
        normalizar_codigo(digitado);
    } catch (const CodigoDigitadoErrado& e) {
        return e.what();
    }
    return "<aceito>";
}

TEST(CodigoRecuperacao, NovoEmGruposDeAlgarismosSempreOutro) {
    QSet<QString> vistos;
    for (int i = 0; i < 50; ++i) {
        const QString codigo = novo_codigo_recuperacao();
        EXPECT_TRUE(QRegularExpression("^(\\d{6}-){5}\\d{6}$").match(codigo).hasMatch())
            << codigo.toStdString();
        EXPECT_EQ(normalizar_codigo(codigo), sem_tracos(codigo));
        vistos.insert(codigo);
    }
    // The set drops duplicates, so a single repeated code would leave fewer than 50.
    EXPECT_EQ(vistos.size(), 50);
}

TEST(CodigoRecuperacao, AceitaOCodigoDigitadoDeOutrasFormas) {
    const QString codigo = novo_codigo_recuperacao();
    const QString n = sem_tracos(codigo);
    QString largos, arabes;  // full-width and Arabic-Indic digits
    for (const QChar c : n) {
        // Both digit blocks run in order from zero, so adding the value is enough: 7 becomes
        // U+FF17 here and U+0667 below.
        largos += QChar(0xFF10 + c.digitValue());
        arabes += QChar(0x0660 + c.digitValue());
    }
    QString com_letras = codigo;
    com_letras.replace(u'0', u'O').replace(u'1', u'l');
    for (const QString& digitado :
         {n, QString(codigo).replace(u'-', u' '), "  " + QString(codigo).replace(u'-', u'\n') + " ",
          QString(codigo).replace(u'-', QChar(0x2013)), QString(codigo).replace(u'-', u'.'),
          com_letras, com_letras.toLower(), largos, arabes})
        EXPECT_EQ(normalizar_codigo(digitado), n) << digitado.toStdString();
}

TEST(CodigoRecuperacao, CadaAlgarismoTrocadoEVizinhosInvertidosSaoErroDeDigitacao) {
    const QString n = sem_tracos(novo_codigo_recuperacao());
    for (int i = 0; i < n.size(); ++i) {
        // Groups are counted from 1 for the reader: position 13 gives 13 / 6 + 1 = 3, the third
        // group.
        const std::string grupo = std::to_string(i / ALGARISMOS_GRUPO + 1) + "º grupo";
        for (char d = '0'; d <= '9'; ++d) {
            // Putting the same digit back would leave the code correct, and it would be accepted.
            if (d == n[i]) continue;
            QString errado = n;
            errado[i] = QChar(d);
            const std::string m = motivo(codigo_em_grupos(errado));
            EXPECT_NE(m.find("código digitado errado: confira o " + grupo), std::string::npos)
                << i << " " << d << ": " << m;
        }
        // Swapping equal neighbours changes nothing. Pairs may straddle two groups (positions 5
        // and 6), so only the start of the message is checked, not a group number.
        if (i + 1 < n.size() && n[i] != n[i + 1]) {
            QString trocado = n;
            std::swap(trocado[i], trocado[i + 1]);
            EXPECT_NE(motivo(trocado).find("código digitado errado"), std::string::npos) << i;
        }
    }
}

TEST(CodigoRecuperacao, GruposForaDoLugarFaltandoOuSobrandoAlgarismos) {
    const QString codigo = novo_codigo_recuperacao();
    QStringList grupos = codigo.split(u'-');
    QStringList trocados = grupos;
    // Indexes 1 and 4 are the groups the message calls 2º and 5º.
    trocados.swapItemsAt(1, 4);
    QStringList curto = grupos;
    curto[2].chop(1);
    QStringList longo = grupos;
    longo[5] += u'7';
    const struct {
        QString digitado;
        std::string esperado;
    } casos[] = {
        {trocados.join(u'-'), "código digitado errado: confira os grupos 2º e 5º"},
        {curto.join(u'-'),
         "código digitado errado: o 3º grupo tem 5 algarismos, e cada grupo tem 6"},
        {longo.join(u'-'),
         "código digitado errado: o 6º grupo tem 7 algarismos, e cada grupo tem 6"},
        {sem_tracos(codigo).chopped(1),
         "código digitado errado: o código tem 36 algarismos, e foram "
         "digitados 35"},
        {codigo + "x", "código digitado errado: o código tem só algarismos, e foi digitado “x”"},
        {" - ", "código digitado errado: nenhum algarismo foi digitado"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(motivo(c.digitado), c.esperado) << c.digitado.toStdString();
}

TEST(ChaveCopias, OMesmoCodigoEOMesmoSalDaoAMesmaChaveGuardadaEmJson) {
    const QString codigo = novo_codigo_recuperacao();
    const LimitesDerivacao rapidos{1, 8 << 20};
    const ChaveCopias chave = criar_chave_copias(codigo, rapidos);
    EXPECT_EQ(chave.publica.size(), 32);
    // Goes through the dumped text and not just the JSON object, so the comparison covers what a
    // stored file would give back.
    EXPECT_EQ(chave_de_json(nlohmann::ordered_json::parse(chave_para_json(chave).dump())), chave);
    // Another salt (each place chosen anew): another key for the same code.
    EXPECT_NE(criar_chave_copias(codigo, rapidos).publica, chave.publica);
    ParDeChaves par;
    // The derivation is given bare digits, while criar_chave_copias took the code with its dashes.
    // Salt and limits are the ones used at creation, so the public keys can be compared.
    derivar_par(normalizar_codigo(codigo), chave.sal, rapidos, par);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(par.publica.data()), 32), chave.publica);

    // The person types the code back before the place is kept.
    conferir_codigo(chave, QString(codigo).replace(u'-', u' '));
    // A well-formed code that belongs to another key and a mistyped one raise different
    // exceptions.
    EXPECT_THROW(conferir_codigo(chave, novo_codigo_recuperacao()), CodigoNaoAbreCopia);
    EXPECT_THROW(conferir_codigo(chave, codigo.chopped(1)), CodigoDigitadoErrado);

    // The second object is copied before the salt is erased, so each one has a single defect.
    nlohmann::ordered_json sem_sal = chave_para_json(chave), limites_enormes = sem_sal;
    sem_sal.erase("sal");
    // The cast comes before the shift because 1 << 40 does not fit in an int.
    limites_enormes["memoria"] = quint64(1) << 40;
    for (const auto& j : {sem_sal, limites_enormes, nlohmann::ordered_json::array()})
        EXPECT_THROW(chave_de_json(j), std::runtime_error) << j.dump();
}

}  // namespace
}  // namespace torvelina
