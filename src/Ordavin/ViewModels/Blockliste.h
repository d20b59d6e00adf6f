#pragma once

#include "Objektliste.h"
#include "StrukturEintrag.h"
#include "ViewModel.h"
#include "Vorlagenbereich.h"

#include <QFuture>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptDocument.h>
#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

/// The designer's structure panel: the edited area, its script as a flat list of rows, columns and
/// blocks, the chosen line, and the edits of the structure (add, move, delete, empty, copy, paste).
/// The area's scripts live here; nothing reaches the database.
class Blockliste : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht im Designer.")
    Q_PROPERTY(int bereich READ bereichWert WRITE setBereichWert NOTIFY bereichChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* struktur READ strukturListe CONSTANT FINAL)
    Q_PROPERTY(bool strukturLeer READ strukturLeer NOTIFY strukturLeerChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::StrukturEintrag* auswahl READ auswahl WRITE setAuswahl NOTIFY
                   auswahlChanged FINAL)
    Q_PROPERTY(QString hinweis READ hinweisText NOTIFY hinweisChanged FINAL)
    Q_PROPERTY(bool hatHinweis READ hatHinweis NOTIFY hinweisChanged FINAL)

public:
    using Knoten = Velmora::PrintDesigner::Core::LayoutScriptBearbeitung::Node;
    using Typ = Velmora::PrintDesigner::Core::Dsl::LayoutCommandType;
    /// Where a new picture block points at first, the practice's logo.
    static constexpr const char* Praxislogo = "Betriebstaette.Logo";

    /// `skripte` holds the texts of header, footer and background. `auswahlLaden` runs when another line
    /// is chosen, before the change is announced; `vorschauPlanen` after every edit of a script.
    Blockliste(const std::map<Vorlagenbereich, std::optional<std::string>>& skripte,
               Dialoge::IDialoge& dialoge, std::function<void(StrukturEintrag*)> auswahlLaden,
               std::function<void()> vorschauPlanen, QObject* parent = nullptr);
    ~Blockliste() override;

    /// The editor of the area's script; none for the page settings.
    Velmora::PrintDesigner::Core::LayoutScriptBearbeitung* skript(Vorlagenbereich bereich) const;
    Velmora::PrintDesigner::Core::LayoutScriptBearbeitung* aktuellesSkript() const {
        return skript(m_bereich);
    }

    Vorlagenbereich bereich() const { return m_bereich; }
    void setBereich(Vorlagenbereich wert);
    int bereichWert() const { return static_cast<int>(m_bereich); }
    void setBereichWert(int wert) { setBereich(static_cast<Vorlagenbereich>(wert)); }
    QString bereichshinweis() const;

    Liste<StrukturEintrag>& struktur() { return m_struktur; }
    Objektliste* strukturListe() { return &m_struktur; }
    bool strukturLeer() const { return m_struktur.anzahl() == 0; }
    void StrukturAufbauen(const Knoten& knoten = nullptr);
    void Geaendert();

    StrukturEintrag* auswahl() const { return m_auswahl; }
    void setAuswahl(StrukturEintrag* zeile);
    /// Chooses the line `schritt` lines away from the chosen one, kept within the list; without a choice
    /// the first line going down or the last going up. Returns the chosen line's place, -1 for an empty
    /// list.
    Q_INVOKABLE int weiter(int schritt);
    Knoten ausgewaehlterKnoten() const { return m_auswahl ? m_auswahl->knoten() : nullptr; }
    Knoten Block() const;
    Knoten ausgewaehlteSpalte() const;
    bool istZeile() const;
    bool istSpalte() const;
    bool inhaltIst(Typ typ) const;
    bool kannSpalte() const;
    /// True while a chosen line loads the editors or is replaced after an edit: the editors' handlers
    /// then leave the script alone.
    bool laedtAuswahl() const { return m_laedtAuswahl; }
    void setLaedtAuswahl(bool wert) { m_laedtAuswahl = wert; }

    const std::optional<QString>& hinweis() const { return m_hinweis; }
    QString hinweisText() const { return m_hinweis.value_or(QString()); }
    bool hatHinweis() const { return m_hinweis.has_value(); }
    void setHinweis(const std::optional<QString>& wert);

    void ZeileHinzufuegen();
    void SpalteHinzufuegen();
    void InhaltHinzufuegen(Typ art);
    void Verschieben(int schritt);
    void Loeschen();
    QFuture<void> BereichLeeren();
    QFuture<void> Kopieren();
    QFuture<void> Einfuegen();

    /// The icon of a block by its content.
    static QString Symbol(const Knoten& block);

signals:
    void bereichChanged();
    void strukturLeerChanged();
    void auswahlChanged();
    void keineAuswahlChanged();
    /// After the change of the chosen line is announced.
    void auswahlGewechselt();
    void hinweisChanged();

private:
    /// One script with its editor, which holds the document by reference.
    struct Skriptbereich {
        Velmora::PrintDesigner::Core::Dsl::LayoutScriptDocument dokument;
        std::unique_ptr<Velmora::PrintDesigner::Core::LayoutScriptBearbeitung> bearbeitung;
    };

    Velmora::PrintDesigner::Core::Dsl::LayoutScriptDocument* aktuellesDokument() const;

    Dialoge::IDialoge& m_dialoge;
    std::function<void(StrukturEintrag*)> m_auswahlLaden;
    std::function<void()> m_vorschauPlanen;
    std::map<Vorlagenbereich, std::unique_ptr<Skriptbereich>> m_skripte;
    Vorlagenbereich m_bereich = Vorlagenbereich::Kopf;
    Liste<StrukturEintrag> m_struktur;
    StrukturEintrag* m_auswahl = nullptr;
    bool m_laedtAuswahl = false;
    std::optional<QString> m_hinweis;
};

} // namespace Ordavin::ViewModels
