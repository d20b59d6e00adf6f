/*
 * Holds the settings of one chosen script node as Qt properties and turns each QML input into a
 * typed value. Writes from QML arrive as QVariant or QString in the setters ending in Wert, which
 * convert them through OptionaleWerte and call the typed setter of the same setting, so QML and
 * C++ share one write path. Laden fills the editors from a node, and amBlock is the frame through
 * which block changes reach the script. Pictures take a path of their own: BildHochladen returns a
 * future and the upload ends in bildUebernehmen, because QML has no write access to eigenesBild.
 */
#pragma once

#include "Befehl.h"
#include "Bildleser.h"
#include "Farbvorschlag.h"
#include "Objektliste.h"
#include "OptionaleWerte.h"
#include "Platzhalter.h"
#include "StrukturEintrag.h"
#include "ViewModel.h"

#include <QFuture>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Dezimal.h>
#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Ordavin::Dialoge {
// Used below as a reference alone, so the declaration is enough here; code that calls the dialogs
// has to include the full interface.
class IDialoge;
}

namespace Ordavin::ViewModels {

// No inline body in this header touches the list, so the incomplete type suffices. An inline
// function that called it would need the full header here.
class Blockliste;

/// The designer's property editor: the settings of the chosen column or block. Choosing a line loads
/// the editors of its kind; an editor's change goes straight into the chosen node of the script, and the
/// structure list then shows the edited node and plans a preview.
class Blockeditor : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht im Designer.")
    Q_PROPERTY(
        int spaltenartIndex READ spaltenartIndex WRITE setSpaltenartIndex NOTIFY spaltenartIndexChanged FINAL)
    Q_PROPERTY(QVariant spaltenbreite READ spaltenbreiteWert WRITE setSpaltenbreiteWert NOTIFY
                   spaltenbreiteChanged FINAL)
    Q_PROPERTY(QString blockText READ blockTextWert WRITE setBlockTextWert NOTIFY blockTextChanged FINAL)
    Q_PROPERTY(QVariant schriftgroesse READ schriftgroesseWert WRITE setSchriftgroesseWert NOTIFY
                   schriftgroesseChanged FINAL)
    Q_PROPERTY(bool fett READ fett WRITE setFett NOTIFY fettChanged FINAL)
    Q_PROPERTY(bool kursiv READ kursiv WRITE setKursiv NOTIFY kursivChanged FINAL)
    Q_PROPERTY(QString farbe READ farbeWert WRITE setFarbeWert NOTIFY farbeChanged FINAL)
    Q_PROPERTY(int ausrichtungIndex READ ausrichtungIndex WRITE setAusrichtungIndex NOTIFY
                   ausrichtungIndexChanged FINAL)
    Q_PROPERTY(
        QVariant abstandOben READ abstandObenWert WRITE setAbstandObenWert NOTIFY abstandObenChanged FINAL)
    Q_PROPERTY(QVariant abstandUnten READ abstandUntenWert WRITE setAbstandUntenWert NOTIFY
                   abstandUntenChanged FINAL)
    Q_PROPERTY(
        bool leerAusblenden READ leerAusblenden WRITE setLeerAusblenden NOTIFY leerAusblendenChanged FINAL)
    Q_PROPERTY(int seitenregelIndex READ seitenregelIndex WRITE setSeitenregelIndex NOTIFY
                   seitenregelIndexChanged FINAL)
    Q_PROPERTY(QString bedingung READ bedingungWert WRITE setBedingungWert NOTIFY bedingungChanged FINAL)
    Q_PROPERTY(bool istPraxislogo READ istPraxislogo WRITE setIstPraxislogo NOTIFY istPraxislogoChanged FINAL)
    Q_PROPERTY(QVariant eigenesBild READ eigenesBildWert NOTIFY eigenesBildChanged FINAL)
    Q_PROPERTY(QVariant bildhoehe READ bildhoeheWert WRITE setBildhoeheWert NOTIFY bildhoeheChanged FINAL)
    Q_PROPERTY(QVariant linienstaerke READ linienstaerkeWert WRITE setLinienstaerkeWert NOTIFY
                   linienstaerkeChanged FINAL)
    /// Appends a placeholder's expression to the chosen text block; takes the list row or the bare
    /// expression as text.
    Q_PROPERTY(Ordavin::ViewModels::Befehl* platzhalterAnhaengenCommand READ platzhalterAnhaengenCommand
                   CONSTANT FINAL)

public:
    using Dezimal = Velmora::Core::Dezimal;
    using Knoten = Velmora::PrintDesigner::Core::LayoutScriptBearbeitung::Node;
    using Typ = Velmora::PrintDesigner::Core::Dsl::LayoutCommandType;
    using FehlerZeigen = std::function<void(const std::optional<QString>&)>;

    /// `fehlerZeigen` shows a refused upload and clears the error before one.
    Blockeditor(Blockliste& liste, Dialoge::IDialoge& dialoge, FehlerZeigen fehlerZeigen,
                QObject* parent = nullptr);

    /// Loads the editors of the line's node without writing anything back.
    void Laden(StrukturEintrag* zeile);

    // The index settings have no state for "none", unlike the optional ones: before the first load
    // they read 0, just as when the first entry is chosen.
    int spaltenartIndex() const { return m_spaltenartIndex; }
    void setSpaltenartIndex(int wert);
    // Returns a reference to the member, not a copy. Code that needs the old value after calling
    // the setter must copy it first, because the reference then shows the new one.
    const std::optional<Dezimal>& spaltenbreite() const { return m_spaltenbreite; }
    void setSpaltenbreite(const std::optional<Dezimal>& wert);
    // Keeps "none" and an empty text apart. C++ code that cares about the difference must read
    // this getter, since blockTextWert turns both into an empty string.
    const std::optional<QString>& blockText() const { return m_blockText; }
    void setBlockText(const std::optional<QString>& wert);
    const std::optional<Dezimal>& schriftgroesse() const { return m_schriftgroesse; }
    void setSchriftgroesse(const std::optional<Dezimal>& wert);
    bool fett() const { return m_fett; }
    void setFett(bool wert);
    bool kursiv() const { return m_kursiv; }
    void setKursiv(bool wert);
    const std::optional<QString>& farbe() const { return m_farbe; }
    void setFarbe(const std::optional<QString>& wert);
    int ausrichtungIndex() const { return m_ausrichtungIndex; }
    void setAusrichtungIndex(int wert);
    const std::optional<Dezimal>& abstandOben() const { return m_abstandOben; }
    void setAbstandOben(const std::optional<Dezimal>& wert);
    const std::optional<Dezimal>& abstandUnten() const { return m_abstandUnten; }
    void setAbstandUnten(const std::optional<Dezimal>& wert);
    bool leerAusblenden() const { return m_leerAusblenden; }
    void setLeerAusblenden(bool wert);
    int seitenregelIndex() const { return m_seitenregelIndex; }
    void setSeitenregelIndex(int wert);
    const std::optional<QString>& bedingung() const { return m_bedingung; }
    void setBedingung(const std::optional<QString>& wert);
    bool istPraxislogo() const { return m_istPraxislogo; }
    void setIstPraxislogo(bool wert);
    // The setter is private and the property has no WRITE, so QML can show the picture but cannot
    // replace it.
    const std::optional<QImage>& eigenesBild() const { return m_eigenesBild; }
    bool hatEigenesBild() const { return m_eigenesBild.has_value(); }
    const std::optional<Dezimal>& bildhoehe() const { return m_bildhoehe; }
    void setBildhoehe(const std::optional<Dezimal>& wert);
    const std::optional<Dezimal>& linienstaerke() const { return m_linienstaerke; }
    void setLinienstaerke(const std::optional<Dezimal>& wert);

    // A copy is cheap here because QStringList shares its data until one side changes it.
    QStringList seitenregeln() const { return m_seitenregeln; }
    // Hands out the editor's own list, so changes made through the reference act on the member,
    // and the reference must not outlive the editor.
    Liste<FarbvorschlagZeile>& farben() { return m_farben; }
    Liste<PlatzhalterZeile>& platzhalterListe() { return m_platzhalterListe; }

    // The property is declared CONSTANT, so QML is not told of a new pointer. The command must
    // therefore stay the same object once the constructor has set it.
    Befehl* platzhalterAnhaengenCommand() const { return m_platzhalterAnhaengenCommand; }
    Befehl* farbeWaehlenCommand() const { return m_farbeWaehlenCommand; }
    Befehl* bildHochladenCommand() const { return m_bildHochladenCommand; }

    void PlatzhalterAnhaengen(const Platzhalter* platzhalter);
    void FarbeWaehlen(const Farbvorschlag* vorschlag);
    // The caller can chain on the returned future to act once the upload is done.
    QFuture<void> BildHochladen();

    /// The number of the block's setting of that type; none when it is missing or has no number.
    static std::optional<Dezimal> Zahl(const Knoten& block, Typ typ);
    /// PNG or JPEG bytes as a picture; none when they do not decode.
    static std::optional<QImage> BitmapAus(const std::vector<std::uint8_t>& bytes);

    // QML has no std::optional, so each number setting has such a pair: the getter wraps the
    // optional in a QVariant, the setter unwraps it and leaves storing and notifying to the typed
    // setter.
    QVariant spaltenbreiteWert() const { return OptionaleWerte::Zahl(m_spaltenbreite); }
    void setSpaltenbreiteWert(const QVariant& wert) { setSpaltenbreite(OptionaleWerte::ZahlAus(wert)); }
    // A missing text and an empty one both reach QML as an empty string.
    QString blockTextWert() const { return m_blockText.value_or(QString()); }
    // The current value goes along because a plain QString cannot say whether an empty input means
    // "none" or an empty text.
    void setBlockTextWert(const QString& wert) { setBlockText(OptionaleWerte::TextAus(m_blockText, wert)); }
    QVariant schriftgroesseWert() const { return OptionaleWerte::Zahl(m_schriftgroesse); }
    void setSchriftgroesseWert(const QVariant& wert) { setSchriftgroesse(OptionaleWerte::ZahlAus(wert)); }
    // The colour is an optional text, so it follows the rules of blockTextWert: without a colour
    // QML reads an empty string.
    QString farbeWert() const { return m_farbe.value_or(QString()); }
    void setFarbeWert(const QString& wert) { setFarbe(OptionaleWerte::TextAus(m_farbe, wert)); }
    QVariant abstandObenWert() const { return OptionaleWerte::Zahl(m_abstandOben); }
    void setAbstandObenWert(const QVariant& wert) { setAbstandOben(OptionaleWerte::ZahlAus(wert)); }
    QVariant abstandUntenWert() const { return OptionaleWerte::Zahl(m_abstandUnten); }
    void setAbstandUntenWert(const QVariant& wert) { setAbstandUnten(OptionaleWerte::ZahlAus(wert)); }
    QString bedingungWert() const { return m_bedingung.value_or(QString()); }
    void setBedingungWert(const QString& wert) { setBedingung(OptionaleWerte::TextAus(m_bedingung, wert)); }
    // Without a picture this is an invalid QVariant, which QML sees as undefined, so a binding can
    // test for it. With one, the QVariant shares the pixel data of the QImage instead of
    // duplicating it.
    QVariant eigenesBildWert() const { return m_eigenesBild ? QVariant(*m_eigenesBild) : QVariant(); }
    QVariant bildhoeheWert() const { return OptionaleWerte::Zahl(m_bildhoehe); }
    void setBildhoeheWert(const QVariant& wert) { setBildhoehe(OptionaleWerte::ZahlAus(wert)); }
    QVariant linienstaerkeWert() const { return OptionaleWerte::Zahl(m_linienstaerke); }
    void setLinienstaerkeWert(const QVariant& wert) { setLinienstaerke(OptionaleWerte::ZahlAus(wert)); }

signals:
    // The notify signals carry no value. A receiver reads the getter again, so a setter has to
    // store the new value before it emits.
    void spaltenartIndexChanged();
    void spaltenbreiteChanged();
    void blockTextChanged();
    void schriftgroesseChanged();
    void fettChanged();
    void kursivChanged();
    void farbeChanged();
    void ausrichtungIndexChanged();
    void abstandObenChanged();
    void abstandUntenChanged();
    void leerAusblendenChanged();
    void seitenregelIndexChanged();
    void bedingungChanged();
    void istPraxislogoChanged();
    // Also the cue to ask hatEigenesBild again, which is derived from the same member and has no
    // signal of its own.
    void eigenesBildChanged();
    void bildhoeheChanged();
    void linienstaerkeChanged();

private:
    // The private way to change m_eigenesBild, which keeps the picture a result of loading or
    // uploading and not of a binding.
    void setEigenesBild(const std::optional<QImage>& wert);
    /// The end of an upload: the refusal shown as the error, or the bytes in the chosen picture block.
    void bildUebernehmen(const Bildleser::Ergebnis& gelesen);
    /// The frame of the block editors' handlers: nothing while the editors are loaded or without a chosen
    /// block; after the change the chosen line is refreshed and a preview planned.
    void amBlock(const std::function<void(const Knoten&)>& aenderung);
    /// Stores an optional decimal of a block setting: none removes the setting.
    static void setzeEinstellung(const Knoten& block, Typ typ, const std::optional<Dezimal>& wert);
    /// Sets or removes a setting without a value.
    static void schalteEinstellung(const Knoten& block, Typ typ, bool an);

    // Ordinary private functions in spite of names that resemble the signals. They stand outside
    // the signals section, so moc writes no body for them and the source file has to.
    void OnSpaltenartIndexChanged();
    void OnSpaltenbreiteChanged();
    void OnFarbeChanged();
    void OnIstPraxislogoChanged();

    // Both references are borrowed: the list and the dialogs must outlive the editor. Members are
    // initialised in the order declared here, so these two and the callback are ready before the
    // lists and commands further down.
    Blockliste& m_liste;
    Dialoge::IDialoge& m_dialoge;
    FehlerZeigen m_fehlerZeigen;

    // The defaults from here on are what QML reads until a node is loaded: index 0, switches off
    // and optional values without content.
    int m_spaltenartIndex = 0;
    std::optional<Dezimal> m_spaltenbreite;
    std::optional<QString> m_blockText;
    std::optional<Dezimal> m_schriftgroesse;
    bool m_fett = false;
    bool m_kursiv = false;
    std::optional<QString> m_farbe;
    int m_ausrichtungIndex = 0;
    std::optional<Dezimal> m_abstandOben;
    std::optional<Dezimal> m_abstandUnten;
    bool m_leerAusblenden = false;
    int m_seitenregelIndex = 0;
    std::optional<QString> m_bedingung;
    bool m_istPraxislogo = false;
    // Whether it has a value answers both hatEigenesBild and eigenesBildWert, so there is no
    // separate flag to keep in step.
    std::optional<QImage> m_eigenesBild;
    std::optional<Dezimal> m_bildhoehe;
    std::optional<Dezimal> m_linienstaerke;

    // Being const, it must be filled in the constructor's initialiser list and keeps its entries
    // and their order for the life of the editor.
    const QStringList m_seitenregeln;
    Liste<FarbvorschlagZeile> m_farben;
    Liste<PlatzhalterZeile> m_platzhalterListe;
    // The three command pointers have no default value, so the constructor must set them before a
    // getter hands one out.
    Befehl* m_platzhalterAnhaengenCommand;
    Befehl* m_farbeWaehlenCommand;
    Befehl* m_bildHochladenCommand;
};

} // namespace Ordavin::ViewModels
