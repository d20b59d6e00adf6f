#pragma once

#include "Objektliste.h"

#include <Ordavin.Kern/Bibliothek/BibliotheksArtikel.h>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// One standard dose of a library article as the editor's side tab lists it: the dosage form by its
/// name, the amount already written the German way ("0.##"), and the unit.
class DosisEintrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString form READ form CONSTANT FINAL)
    Q_PROPERTY(QString menge READ menge CONSTANT FINAL)
    Q_PROPERTY(QString einheit READ einheit CONSTANT FINAL)

public:
    explicit DosisEintrag(Kern::Bibliothek::Dosis dosis, QObject* parent = nullptr)
        : QObject(parent), m_dosis(std::move(dosis)) {}

    /// The name of the dosage form's member: "Unbekannt", "Rohdroge", "Granulat" or "Tropfen"; the
    /// number for a form this program does not know.
    static QString FormName(Kern::Modell::Darreichungsform form);

    const Kern::Bibliothek::Dosis& Dosis() const { return m_dosis; }
    QString form() const { return FormName(m_dosis.Form); }
    QString menge() const;
    QString einheit() const { return QString::fromStdString(m_dosis.Einheit.value_or(std::string())); }

private:
    const Kern::Bibliothek::Dosis m_dosis;
};

/// The library article that the editor's side tab shows. It never changes; the editor makes a new
/// one for every article it shows.
class ArtikelZeile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)
    Q_PROPERTY(bool warnung READ warnung CONSTANT FINAL)
    Q_PROPERTY(QString warnhinweis READ warnhinweis CONSTANT FINAL)
    Q_PROPERTY(bool hatWarnhinweis READ hatWarnhinweis CONSTANT FINAL)
    Q_PROPERTY(QString pinyin READ pinyin CONSTANT FINAL)
    Q_PROPERTY(QString hanzi READ hanzi CONSTANT FINAL)
    Q_PROPERTY(QString latein READ latein CONSTANT FINAL)
    Q_PROPERTY(QString deutsch READ deutsch CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* dosen READ dosenListe CONSTANT FINAL)
    Q_PROPERTY(QString packung READ packung CONSTANT FINAL)
    Q_PROPERTY(bool hatPackung READ hatPackung CONSTANT FINAL)

public:
    explicit ArtikelZeile(Kern::Bibliothek::BibliotheksArtikel artikel, QObject* parent = nullptr);

    const Kern::Bibliothek::BibliotheksArtikel& Artikel() const { return m_artikel; }

    QString titel() const { return QString::fromStdString(m_artikel.Titel); }
    QString untertitel() const { return text(m_artikel.Untertitel); }
    bool warnung() const { return m_artikel.Warnung; }
    QString warnhinweis() const { return text(m_artikel.Warnhinweis); }
    bool hatWarnhinweis() const { return m_artikel.Warnhinweis.has_value(); }
    QString pinyin() const { return text(m_artikel.Pinyin); }
    QString hanzi() const { return text(m_artikel.Hanzi); }
    QString latein() const { return text(m_artikel.Latein); }
    QString deutsch() const { return text(m_artikel.Deutsch); }
    Liste<DosisEintrag>& Dosen() const { return *m_dosen; }
    Objektliste* dosenListe() const { return m_dosen; }
    QString packung() const { return text(m_artikel.Packung); }
    bool hatPackung() const { return m_artikel.Packung.has_value(); }

private:
    static QString text(const std::optional<std::string>& text) {
        return text ? QString::fromStdString(*text) : QString();
    }

    const Kern::Bibliothek::BibliotheksArtikel m_artikel;
    Liste<DosisEintrag>* m_dosen;
};

} // namespace Ordavin::ViewModels
