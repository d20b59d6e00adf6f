// The values of layout nodes: templates, conditions, page numbers, image variables and colours.
#include "LayoutScriptRenderer.h"

#include <QByteArray>
#include <QRegularExpression>
#include <Velmora.Scripting/VelmoraExpression.h>
#include <cmath>

namespace Ordavin::Kern::Druck {

using Velmora::Scripting::ExpressionValue;
using Velmora::Scripting::Parameters;

namespace {

// The length is passed along because a string_view need not end in a null byte.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Dots become blanks so the user reads "Patient Name" and not "Patient.Name". The name is taken by
// value because it is changed here.
std::string PlatzhalterFehltText(std::string name) {
    std::replace(name.begin(), name.end(), '.', ' ');
    return "Die Druckvorlage enthält den Platzhalter „" + name +
           "“, für den es bei diesem Druck keinen Wert gibt. Vermutlich ist die Vorlage für einen anderen "
           "Zweck "
           "gedacht (Akte, Rechnung, Mahnung oder Vertrag). Wählen Sie eine passende Druckvorlage oder "
           "entfernen Sie "
           "den Platzhalter im Layout-Designer unter Stammdaten / Drucklayouts.";
}

// Finds the name of an undefined parameter by matching the message text, so it depends on the
// wording of the evaluator: "Parameter 'Patient.Name' not defined" gives "Patient.Name". If the
// outer exception does not match, its nested causes are searched one after another, and the
// outermost match wins. No match gives nullopt.
std::optional<std::string> FehlenderPlatzhalter(const std::exception& fehler) {
    // Placeholder names may hold any letter ("Patient.Größe"), not only ASCII ones.
    static const QRegularExpression muster(QStringLiteral(R"(Parameter '?([\w\.]+)'? (?:was )?not defined)"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const auto treffer = muster.match(QString::fromUtf8(fehler.what()));
    if (treffer.hasMatch())
        return treffer.captured(1).toStdString();
    try {
        // Does nothing when there is no nested cause; control then reaches the nullopt below.
        std::rethrow_if_nested(fehler);
    } catch (const std::exception& innen) {
        return FehlenderPlatzhalter(innen);
    } catch (...) {
        // A cause that is no exception names no placeholder.
    }
    return std::nullopt;
}

// Two passes, so an exact match wins even when a key differing only in case stands before it.
// Without an exact match the first such key is taken.
const Parameters::Entry* TryGetIgnoreCase(const Parameters& p, std::string_view key) {
    for (const auto& e : p.Entries())
        if (e.Key == key)
            return &e;
    for (const auto& e : p.Entries())
        if (Q(e.Key).compare(Q(key), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// The whole path is tried as one key first, so an entry literally named "Praxis.Logo" hides the
// entry Logo inside a group Praxis. Otherwise it descends part by part. Blanks around a part and
// empty parts are ignored, so "Praxis..Logo" finds the same. The result may itself be a group.
const Parameters::Entry* TryReadPath(const Parameters& wurzel, std::string_view pfad) {
    if (const auto* e = TryGetIgnoreCase(wurzel, pfad))
        return e;
    const Parameters* aktuell = &wurzel;
    const Parameters::Entry* gefunden = nullptr;
    for (const QString& teil : Q(pfad).split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        const QString t = teil.trimmed();
        if (!aktuell)
            return nullptr;
        gefunden = TryGetIgnoreCase(*aktuell, t.toStdString());
        if (!gefunden)
            return nullptr;
        // Null when the entry is a plain value. That is fine for the last part; if another part
        // follows, the next round gives up.
        const auto* gruppe = std::get_if<Parameters>(&gefunden->Item);
        aktuell = gruppe;
    }
    return gefunden;
}

// Accepts bare Base64 as well as a data URI, of which everything up to and including "base64," (7
// characters) is cut off. Failure and empty input both return an empty vector, so the caller has
// to tell them apart by looking at the value itself.
std::vector<std::uint8_t> TryDecodeBase64String(const std::string& roh) {
    QString text = Q(roh).trimmed();
    if (text.isEmpty())
        return {};
    if (const auto stelle = text.indexOf(QLatin1String("base64,"), 0, Qt::CaseInsensitive); stelle >= 0)
        text = text.mid(stelle + 7);
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    text = text.trimmed();
    // Blanks inside are allowed, as in every Base64 reader that forgives line wrapping.
    QByteArray ascii = text.toLatin1();
    ascii.replace(' ', QByteArray()).replace('\t', QByteArray());
    // Checked after the blanks are gone, since they would distort the count. Text lacking its "="
    // padding is refused: 3 or 7 characters give nothing.
    if (ascii.isEmpty() || ascii.size() % 4 != 0)
        return {};
    const auto ergebnis = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!ergebnis)
        return {};
    return {ergebnis.decoded.begin(), ergebnis.decoded.end()};
}

// Bytes are taken as they are and text is read as Base64; other kinds of value, such as a number,
// give no bytes.
std::vector<std::uint8_t> TryConvertToByteArray(const ExpressionValue& wert) {
    if (const auto* bytes = std::get_if<Velmora::Scripting::Bytes>(&wert))
        return *bytes;
    if (const auto* text = std::get_if<std::string>(&wert))
        return TryDecodeBase64String(*text);
    return {};
}

// Separates "nothing entered" from "not an image". Blank text is empty, whereas text that cannot
// be decoded or a number is not, and RenderContent reports those as an error.
bool IstLeererWert(const ExpressionValue& wert) {
    if (Velmora::Scripting::IsAbsent(wert))
        return true;
    if (const auto* bytes = std::get_if<Velmora::Scripting::Bytes>(&wert))
        return bytes->empty();
    if (const auto* text = std::get_if<std::string>(&wert))
        return Q(*text).trimmed().isEmpty();
    return false;
}

} // namespace

const Parameters& LayoutScriptRenderer::Werte() const {
    // Static because a reference is returned; a local object would be gone by the time the caller
    // reads it.
    static const Parameters leer;
    return Variables ? *Variables : leer;
}

// Turns an undefined placeholder into a LayoutScriptFehler the user can act on. Any other
// exception is passed on unchanged by the bare throw.
std::string LayoutScriptRenderer::Auswerten(std::string_view text) const {
    if (text.empty())
        return {};
    try {
        return Velmora::Scripting::VelmoraExpression().EvaluateTemplate(text, Werte());
    } catch (const std::exception& fehler) {
        if (const auto name = FehlenderPlatzhalter(fehler))
            throw LayoutScriptFehler(PlatzhalterFehltText(*name));
        throw;
    }
}

// Trims the template but not the result, so blanks coming from a value are kept. Null and blank
// templates give an empty string without reaching the evaluator.
std::string LayoutScriptRenderer::RenderTemplate(const std::optional<std::string>& vorlage) const {
    if (!vorlage)
        return {};
    const QString getrimmt = Q(*vorlage).trimmed();
    if (getrimmt.isEmpty())
        return {};
    return Auswerten(getrimmt.toStdString());
}

// Only an absent value or a boolean false hides the element; other results, even the number 0 or
// an empty text, show it. A placeholder without a value therefore shows the element here, whereas
// the same placeholder in a text stops the print.
bool LayoutScriptRenderer::EvaluateCondition(std::string_view bedingung) const {
    try {
        const ExpressionValue wert =
            Velmora::Scripting::VelmoraExpression().Evaluate(Q(bedingung).trimmed().toStdString(), Werte());
        if (Velmora::Scripting::IsAbsent(wert))
            return false;
        if (const auto* b = std::get_if<bool>(&wert))
            return *b;
        return true;
    } catch (...) {
        return true;
    }
}

namespace {
// These must match the alternatives in the pattern of SplitByPageNumberSentinels. A marker that is
// split off there but equals neither constant would be printed as text.
const QString SeiteMarke = QStringLiteral("#CurrentPageNumber");
const QString SeitenMarke = QStringLiteral("#TotalPages");
} // namespace

bool LayoutScriptRenderer::ContainsPageNumberPlaceholder(const std::optional<std::string>& text) {
    if (!text || Q(*text).trimmed().isEmpty())
        return false;
    const QString t = Q(*text);
    return t.contains(SeiteMarke, Qt::CaseInsensitive) || t.contains(SeitenMarke, Qt::CaseInsensitive);
}

// Text and markers alternate, and the list starts and ends with text, which may be empty. "Seite
// #CurrentPageNumber von #TotalPages" gives "Seite ", "#CurrentPageNumber", " von ", "#TotalPages"
// and "". Markers keep the spelling they were found in, so they have to be compared without regard
// to case.
std::vector<std::string> LayoutScriptRenderer::SplitByPageNumberSentinels(std::string_view text) {
    static const QRegularExpression marken(QStringLiteral("(#CurrentPageNumber|#TotalPages)"),
                                           QRegularExpression::CaseInsensitiveOption);
    std::vector<std::string> teile;
    const QString t = Q(text);
    qsizetype anfang = 0;
    for (auto it = marken.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        teile.push_back(t.mid(anfang, m.capturedStart() - anfang).toStdString());
        teile.push_back(m.captured().toStdString());
        anfang = m.capturedEnd();
    }
    teile.push_back(t.mid(anfang).toStdString());
    return teile;
}

void LayoutScriptRenderer::RenderTextWithPageNumbers(Text& block,
                                                     const std::optional<std::string>& vorlage) const {
    if (!vorlage || Q(*vorlage).trimmed().isEmpty())
        return;
    // Evaluated first and split afterwards, so the markers have to come through the evaluation
    // unchanged, and a marker inside a value also becomes a page number. Empty parts are dropped:
    // the five parts of "Seite #CurrentPageNumber von #TotalPages" become four spans.
    for (const std::string& teil : SplitByPageNumberSentinels(RenderTemplate(vorlage))) {
        const QString t = Q(teil);
        if (t.compare(SeiteMarke, Qt::CaseInsensitive) == 0)
            block.Spannen.push_back({Text::Teilart::Seitennummer, {}, {}});
        else if (t.compare(SeitenMarke, Qt::CaseInsensitive) == 0)
            block.Spannen.push_back({Text::Teilart::Seitenzahl, {}, {}});
        else if (!t.isEmpty())
            block.Spannen.push_back({Text::Teilart::Text, t, {}});
    }
}

// No name, no variables, an unknown path and a path ending at a group all return the default
// result, which the caller treats as a missing image.
LayoutScriptRenderer::Bildwert LayoutScriptRenderer::EvaluateImage(std::string_view name) const {
    Bildwert ergebnis;
    const std::string n = Q(name).trimmed().toStdString();
    if (n.empty() || !Variables)
        return ergebnis;
    const auto* eintrag = TryReadPath(*Variables, n);
    if (!eintrag)
        return ergebnis;
    const auto* wert = std::get_if<ExpressionValue>(&eintrag->Item);
    if (!wert)
        return ergebnis;
    ergebnis.Bytes = TryConvertToByteArray(*wert);
    // Asked only when there are no bytes, so a result with bytes never carries the flag.
    if (ergebnis.Bytes.empty())
        ergebnis.VorhandenAberLeer = IstLeererWert(*wert);
    return ergebnis;
}

// Brings the notations to "#" with alpha in front. "rgba(255, 0, 0, 0.5)" becomes "#7FFF0000",
// since 0.5 * 255 = 127.5 is cut to 127. Text it does not recognise is returned trimmed but
// unchecked, and Farbe decides about it.
std::string LayoutScriptRenderer::ConvertHtmlColor(std::string_view eingabe) {
    static const QRegularExpression muster(
        QStringLiteral(R"(^rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*([0-9.]+)\s*)?\)$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = Q(eingabe).trimmed();
    const auto hex = [](int wert) {
        return QStringLiteral("%1").arg(wert, 2, 16, QLatin1Char('0')).toUpper();
    };
    if (const auto m = muster.match(text); m.hasMatch()) {
        const auto anteil = [&](int gruppe) {
            bool ok = false;
            // Read as a 64-bit number so that long digit strings are still compared properly; one
            // too long even for that clears ok and is refused too.
            const auto wert = m.captured(gruppe).toULongLong(&ok);
            if (!ok || wert > 255)
                throw std::out_of_range("Der Farbanteil „" + m.captured(gruppe).toStdString() +
                                        "“ ist größer als 255.");
            return static_cast<int>(wert);
        };
        // Stays opaque when alpha is absent or is no number, such as "1.2.3". Values above 1 are
        // clamped: 2 gives 510 and then 255.
        int alpha = 255;
        if (m.hasCaptured(4) && !m.captured(4).isEmpty()) {
            bool ok = false;
            const double a = m.captured(4).toDouble(&ok);
            if (ok)
                alpha = static_cast<int>(std::clamp(std::trunc(a * 255), 0.0, 255.0));
        }
        return ("#" + hex(alpha) + hex(anteil(1)) + hex(anteil(2)) + hex(anteil(3))).toStdString();
    }
    // Without "#" nothing is reordered, so eight bare digits reach Farbe as they are and are read
    // with alpha first.
    if (!text.startsWith(QLatin1Char('#')))
        return text.toStdString();
    const QString z = text.mid(1);
    // Each digit doubled, for the short forms: "F80" becomes "FF8800". With four digits "F80C"
    // becomes "FF8800CC", and moving the last pair to the front gives "#CCFF8800".
    QString doppelt;
    for (const QChar c : z)
        doppelt += QString(2, c);
    switch (z.size()) {
    case 3:
        return ("#FF" + doppelt).toStdString();
    case 4:
        return ("#" + doppelt.right(2) + doppelt.left(6)).toStdString();
    case 6:
        return ("#FF" + z).toStdString();
    case 8:
        return ("#" + z.right(2) + z.left(6)).toStdString();
    default:
        return text.toStdString();
    }
}

QColor LayoutScriptRenderer::Farbe(std::string_view text) {
    QString z = Q(text);
    if (z.startsWith(QLatin1Char('#')))
        z = z.mid(1);
    static const QRegularExpression hexziffern(QStringLiteral("^[0-9A-Fa-f]+$"));
    // Both checks are needed: the digits make the conversion below succeed, and at most eight of
    // them fit into 32 bits.
    const bool lesbar =
        hexziffern.match(z).hasMatch() && (z.size() == 3 || z.size() == 4 || z.size() == 6 || z.size() == 8);
    if (!lesbar)
        throw std::invalid_argument("Die Farbe „" + std::string(text) +
                                    "“ ist kein gültiger Farbwert; erwartet wird „#“ mit 3, 4, 6 oder 8 "
                                    "Hexadezimalziffern.");
    // Doubling brings the short forms to six or eight digits, so two cases remain: "8F00" becomes
    // "88FF0000", red with alpha 88.
    if (z.size() <= 4) {
        QString lang;
        for (const QChar c : z)
            lang += QString(2, c);
        z = lang;
    }
    const uint wert = z.toUInt(nullptr, 16);
    // Six digits need their own case: their top byte is 0, which would be read as fully
    // transparent below.
    if (z.size() == 6)
        return QColor::fromRgb(wert >> 16 & 0xFF, wert >> 8 & 0xFF, wert & 0xFF);
    return QColor::fromRgb(wert >> 16 & 0xFF, wert >> 8 & 0xFF, wert & 0xFF, wert >> 24 & 0xFF);
}

} // namespace Ordavin::Kern::Druck
