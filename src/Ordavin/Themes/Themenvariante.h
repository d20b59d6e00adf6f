#pragma once

#include <QObject>
#include <QPalette>
#include <QVariant>
#include <functional>
#include <optional>

class QDBusVariant;

namespace Ordavin::Themes {

class Farben;

/// Keeps the theme's light or dark variant in step with the desktop. The desktop portal's colour scheme
/// decides where a portal answers with a preference; otherwise the palette's lightness does.
class Themenvariante : public QObject {
    Q_OBJECT

public:
    /// The portal's colour scheme: 0 no preference, 1 dark, 2 light; nothing when no portal answers.
    using Portalfrage = std::function<std::optional<uint>()>;

    Themenvariante(Farben& farben, Portalfrage portalfrage, QObject* parent = nullptr);

    /// Follows the desktop of this session: asks its portal now and again whenever the portal reports a
    /// change, and watches the palette.
    static Themenvariante* desktop(Farben& farben, QObject* parent);

    /// Asks again and sets the variant.
    void pruefen();

    static bool istDunkel(std::optional<uint> farbschema, const QPalette& palette);
    /// The colour scheme in a portal answer, however deeply the answer wraps it.
    static std::optional<uint> farbschemaAus(const QVariant& antwort);
    static std::optional<uint> portalFragen();

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private slots:
    void portalEinstellungGeaendert(const QString& bereich, const QString& schluessel,
                                    const QDBusVariant& wert);

private:
    Farben& m_farben;
    Portalfrage m_portalfrage;
};

} // namespace Ordavin::Themes
