#pragma once

#include "Befehl.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Einstellungen/GdtEinstellungen.h>
#include <Ordavin.Kern/Gdt/GdtZeichensatz.h>
#include <QFuture>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

/// One character set of GDT files as the settings offer it.
struct ZeichensatzEintrag {
    Q_GADGET
    QML_VALUE_TYPE(zeichensatzEintrag)
    Q_PROPERTY(int wert READ wert FINAL)
    Q_PROPERTY(QString name MEMBER Name FINAL)

public:
    Kern::Gdt::GdtZeichensatz Wert = Kern::Gdt::GdtZeichensatz::Cp437;
    QString Name;

    int wert() const { return static_cast<int>(Wert); }
    bool operator==(const ZeichensatzEintrag&) const = default;
};

/// The GDT exchange with the practice system: the two files, their character set, whether the request
/// file goes after reading, and the program's own GDT id.
class GdtSchnittstelle : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht mit der Seite Einstellungen.")
    Q_PROPERTY(QString importdatei READ importdatei WRITE setImportdatei NOTIFY importdateiChanged FINAL)
    Q_PROPERTY(QString exportdatei READ exportdatei WRITE setExportdatei NOTIFY exportdateiChanged FINAL)
    Q_PROPERTY(QVariantList zeichensaetze READ zeichensaetze CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::ZeichensatzEintrag zeichensatz READ zeichensatz WRITE setZeichensatz
                   NOTIFY zeichensatzChanged FINAL)
    Q_PROPERTY(bool importdateiLoeschen READ importdateiLoeschen WRITE setImportdateiLoeschen NOTIFY
                   importdateiLoeschenChanged FINAL)
    Q_PROPERTY(QString gdtId READ gdtId WRITE setGdtId NOTIFY gdtIdChanged FINAL)
    Q_PROPERTY(QString gdtHinweis READ gdtHinweis CONSTANT FINAL)
    Q_PROPERTY(bool hatGdtHinweis READ hatGdtHinweis CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* importWaehlenCommand READ importWaehlenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* exportWaehlenCommand READ exportWaehlenCommand CONSTANT FINAL)

public:
    /// `fehler` shows what a file choice could not do.
    GdtSchnittstelle(Dialoge::IDialoge& dialoge, Befehl::Fehlerziel fehler, QObject* parent = nullptr);

    /// The four character sets offered, UTF-8 not among them.
    static const QList<ZeichensatzEintrag>& Zeichensaetze();

    QString importdatei() const { return m_importdatei; }
    void setImportdatei(const QString& wert) {
        setzen(m_importdatei, wert, &GdtSchnittstelle::importdateiChanged);
    }
    QString exportdatei() const { return m_exportdatei; }
    void setExportdatei(const QString& wert) {
        setzen(m_exportdatei, wert, &GdtSchnittstelle::exportdateiChanged);
    }
    QVariantList zeichensaetze() const;
    ZeichensatzEintrag zeichensatz() const { return m_zeichensatz; }
    /// Only one of the four entries can be selected; anything else changes nothing.
    void setZeichensatz(const ZeichensatzEintrag& wert);
    bool importdateiLoeschen() const { return m_importdateiLoeschen; }
    void setImportdateiLoeschen(bool wert) {
        setzen(m_importdateiLoeschen, wert, &GdtSchnittstelle::importdateiLoeschenChanged);
    }
    QString gdtId() const { return m_gdtId; }
    void setGdtId(const QString& wert) { setzen(m_gdtId, wert, &GdtSchnittstelle::gdtIdChanged); }
    QString gdtHinweis() const { return m_gdtHinweis.value_or(QString()); }
    bool hatGdtHinweis() const { return m_gdtHinweis.has_value(); }
    Befehl* importWaehlenCommand() const { return m_importWaehlenBefehl; }
    Befehl* exportWaehlenCommand() const { return m_exportWaehlenBefehl; }

    QFuture<void> ImportWaehlen();
    QFuture<void> ExportWaehlen();

    /// Fills the fields from the settings.
    void Laden(const Kern::Einstellungen::GdtEinstellungen& gdt);
    /// The settings `basis` with what the fields hold.
    Kern::Einstellungen::GdtEinstellungen Ueber(const Kern::Einstellungen::GdtEinstellungen& basis) const;
    /// With no files set yet, takes those of the predecessor on this computer and says so in `GdtHinweis`.
    void VomVorgaengerUebernehmen(const Arbeitsumgebung& umgebung);

signals:
    void importdateiChanged();
    void exportdateiChanged();
    void zeichensatzChanged();
    void importdateiLoeschenChanged();
    void gdtIdChanged();

private:
    QFuture<void> Waehlen(const QString& titel, const QString& feld, const QString& vorgabe,
                          void (GdtSchnittstelle::*setzer)(const QString&));

    Dialoge::IDialoge& m_dialoge;
    QString m_importdatei;
    QString m_exportdatei;
    ZeichensatzEintrag m_zeichensatz;
    bool m_importdateiLoeschen = true;
    QString m_gdtId;
    std::optional<QString> m_gdtHinweis;

    Befehl* m_importWaehlenBefehl;
    Befehl* m_exportWaehlenBefehl;
};

} // namespace Ordavin::ViewModels
